#!/usr/bin/env bash
# Checks a deployed Windows folder by the imports of its files (objdump -p): fails when a file
# imports a DLL that is neither in the folder nor a Windows system DLL
# (dist/windows/system-dlls.txt), and when a DLL of the folder is needed by nothing. The programs,
# the Qt plug-ins (in subfolders) and dist/windows/loaded-at-run-time.txt are the roots.
#   scripts/check-windows-imports.sh DEPLOYED_FOLDER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="$1"
objdump=x86_64-w64-mingw32-objdump
lower() { tr '[:upper:]' '[:lower:]'; }
names() { grep -v '^\s*#' "$1" | awk 'NF { print $1 }' | lower | sort -u; }
system="$(names "$root/dist/windows/system-dlls.txt")"
at_run_time="$(names "$root/dist/windows/loaded-at-run-time.txt")"
# The folder's own DLLs, by the name Windows finds them by (the programs' folder only).
shipped="$(find "$folder" -maxdepth 1 -type f -iname '*.dll' -printf '%f\n' | lower | sort -u)"

status=0
needed=""
while IFS= read -r file; do
    imports="$("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }' | lower | sort -u)"
    [ -n "$imports" ] || { echo "$file: no import table read" >&2; status=1; continue; }
    while IFS= read -r dll; do
        if grep -qxF "$dll" <<<"$shipped"; then
            needed+="$dll"$'\n'
        elif ! grep -qxF "$dll" <<<"$system" && [[ "$dll" != api-ms-win-* ]]; then
            echo "${file#"$folder"/} imports $dll, which is neither shipped nor a Windows system DLL" >&2
            status=1
        fi
    done <<<"$imports"
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)

while IFS= read -r dll; do
    [ -n "$dll" ] || continue
    if ! grep -qxF "$dll" <<<"$needed" && ! grep -qxF "$dll" <<<"$at_run_time"; then
        echo "$dll is shipped but needed by nothing" >&2
        status=1
    fi
done <<<"$shipped"
# What is loaded at run time must be there.
while IFS= read -r dll; do
    grep -qxF "$dll" <<<"$shipped" || { echo "$dll (loaded at run time) is not shipped" >&2; status=1; }
done <<<"$at_run_time"

count="$(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) | wc -l)"
if [ "$status" -eq 0 ]; then
    echo "imports check: $count files, every import shipped or the system's, every DLL needed"
fi
exit "$status"
