#!/usr/bin/env bash
# Both programs cross-built for Windows (preset windows) against the libraries windows-deps.sh
# built, deployed into a folder that runs on a clean Windows (windows-deploy.sh), its imports
# checked (check-windows-imports.sh), and packed:
#   build/windows-setup/Torvane-<version>-setup.exe        NSIS, per user without administrator rights
#   build/windows-setup/Torvane-<version>-windows-x64.zip  the same folder, to unpack and run
#   scripts/windows-package.sh     (needs the libraries: scripts/windows-deps.sh --prefix)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
say() { printf '[windows-package %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
start=$SECONDS
prefix="$("$root/scripts/windows-deps.sh" --prefix)" ||
    { echo "the Windows libraries are not built: run scripts/windows-deps.sh" >&2; exit 1; }
export TORVANE_WINDOWS_PREFIX="$prefix"

say "building both programs (preset windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
say "built in $((SECONDS - start)) s"

version="$(sed -n 's/^project(Torvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
out=build/windows-setup
mkdir -p "$out"
deployed="$out/Torvane-$version"
"$root/scripts/windows-deploy.sh" build/windows "$prefix" "$deployed"
"$root/scripts/check-windows-imports.sh" "$deployed"

setup="$out/Torvane-$version-setup.exe"
zip="$out/Torvane-$version-windows-x64.zip"
"$root/scripts/windows-nsis-files.sh" "$deployed" >"$out/installer-files.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$root/$out/installer-files.nsh" \
    -DLICENSE="$root/LICENSE" -DICON="$root/dist/windows/torvane.ico" \
    -DOUTFILE="$root/$setup" dist/windows/installer.nsi
rm -f "$zip"
(cd "$out" && zip -qr9 "$(basename "$zip")" "$(basename "$deployed")")
say "packed in $((SECONDS - start)) s:"
ls -l "$setup" "$zip" | awk '{ printf "  %s  %.1f MB\n", $NF, $5 / 1048576 }'
