#!/usr/bin/env bash
# The setup program's file list (dist/windows/installer.nsi): prints the NSIS macros
# InstallFiles and RemoveFiles for every file of a deployed folder, so the uninstaller removes
# exactly what was installed.
#   scripts/windows-nsis-files.sh DEPLOYED_FOLDER > files.nsh
set -euo pipefail
folder="$(cd "$1" && pwd)"
cd "$folder"
mapfile -t files < <(find . -type f | sed 's|^\./||' | sort)
mapfile -t folders < <(find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
windows() { printf '%s' "$1" | tr '/' '\\'; }

echo '!macro InstallFiles'
last=""
for file in "${files[@]}"; do
    dir="$(dirname "$file")"
    if [ "$dir" != "$last" ]; then
        if [ "$dir" = . ]; then echo '    SetOutPath "$INSTDIR"'; else echo "    SetOutPath \"\$INSTDIR\\$(windows "$dir")\""; fi
        last="$dir"
    fi
    echo "    File \"$folder/$file\""
done
echo '!macroend'
echo '!macro RemoveFiles'
for file in "${files[@]}"; do
    echo "    Delete \"\$INSTDIR\\$(windows "$file")\""
done
for dir in "${folders[@]}"; do
    echo "    RMDir \"\$INSTDIR\\$(windows "$dir")\""
done
echo '!macroend'
