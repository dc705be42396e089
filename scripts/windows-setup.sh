#!/usr/bin/env bash
# The Windows setup program and portable zip, from nothing: installs what is missing, builds the
# Windows libraries once per machine (windows-deps.sh; about an hour the first time), cross-builds
# both programs (preset windows), deploys them into a folder that runs on a clean Windows
# (windows-deploy.sh), checks its imports (check-windows-imports.sh), and packs it:
#   build/windows-setup/Torvane-<version>-setup.exe   NSIS, per user without administrator rights
#   build/windows-setup/Torvane-<version>-windows-x64.zip   the same folder, to unpack and run
#   scripts/windows-setup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
say() { printf '[windows-setup %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
start=$SECONDS

"$root/scripts/install-deps.sh"
"$root/scripts/windows-deps.sh"
prefix="$("$root/scripts/windows-deps.sh" --prefix)"
export TORVANE_WINDOWS_PREFIX="$prefix"

say "building both programs (preset windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

version="$(sed -n 's/^project(Torvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
out=build/windows-setup
mkdir -p "$out"
deployed="$out/Torvane-$version"
say "deploying into $deployed"
"$root/scripts/windows-deploy.sh" build/windows "$prefix" "$deployed"
"$root/scripts/check-windows-imports.sh" "$deployed"

say "packing"
setup="$out/Torvane-$version-setup.exe"
zip="$out/Torvane-$version-windows-x64.zip"
"$root/scripts/windows-nsis-files.sh" "$deployed" >"$out/installer-files.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$root/$out/installer-files.nsh" \
    -DLICENSE="$root/LICENSE" -DICON="$root/dist/windows/torvane.ico" \
    -DOUTFILE="$root/$setup" dist/windows/installer.nsi
rm -f "$zip"
(cd "$out" && zip -qr9 "$(basename "$zip")" "$(basename "$deployed")")
say "done in $((SECONDS - start)) s:"
ls -l "$setup" "$zip" | awk '{ printf "  %s  %6.1f MB\n", $NF, $5 / 1048576 }'
