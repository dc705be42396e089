#!/usr/bin/env bash
# The folder that runs on a clean Windows: both programs, the Qt plug-ins they load, and every
# DLL these import that Windows does not have (Qt, QCustomPlot, zstd, the MinGW runtime), plus
# SDL2, which the gamepad link loads while it runs. Stripped. What it holds is checked by
# scripts/check-windows-imports.sh.
#   scripts/windows-deploy.sh BUILD_FOLDER LIBRARIES_PREFIX OUTPUT_FOLDER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1" prefix="$2" out="$3"
mingw=x86_64-w64-mingw32
# Where the DLLs come from: the cross-built libraries, then Debian's MinGW runtime (GCC's
# posix-thread runtime and winpthread).
search=("$prefix/bin" "$(dirname "$("$mingw-g++-posix" -print-libgcc-file-name)")" "/usr/$mingw/lib")
# The plug-ins: the window system, and the native look of the widgets.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)
system="$(grep -v '^\s*#' "$root/dist/windows/system-dlls.txt" | awk 'NF { print tolower($1) }')"

rm -rf "$out"
mkdir -p "$out"
# Qt's project set-up puts a Windows build's programs at the top of the build folder, beside the
# DLLs it makes.
cp "$build/torvane.exe" "$build/torvane-robot.exe" "$out/"
for plugin in "${plugins[@]}"; do
    mkdir -p "$out/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$out/$plugin"
done

# Copies a DLL by its imported name from the search folders; false when none has it.
copy_dll() {
    local dir file
    for dir in "${search[@]}"; do
        file="$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)"
        if [ -n "$file" ]; then
            cp "$file" "$out/"
            return 0
        fi
    done
    return 1
}

copy_dll SDL2.dll || { echo "no SDL2.dll in ${search[*]}" >&2; exit 1; }
# What the folder's files import, until nothing new is needed.
while :; do
    missing="$(find "$out" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$mingw-objdump" -p {} + |
        awk '/DLL Name:/ { print tolower($3) }' | sort -u |
        while read -r dll; do
            grep -qxF "$dll" <<<"$system" || [[ "$dll" == api-ms-win-* ]] ||
                [ -n "$(find "$out" -maxdepth 1 -iname "$dll" -print -quit)" ] || echo "$dll"
        done)"
    [ -n "$missing" ] || break
    for dll in $missing; do
        copy_dll "$dll" || { echo "$dll is imported but found in none of ${search[*]}" >&2; exit 1; }
    done
done
find "$out" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +
cp "$root/LICENSE" "$out/LICENSE.txt"
echo "deployed $(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1), into $out"
