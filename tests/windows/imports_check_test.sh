#!/usr/bin/env bash
# The Windows imports check (scripts/check-windows-imports.sh) on folders made here: a program
# linked with the GCC runtime as DLLs fails it until the runtime is shipped, transitively
# (libstdc++ imports winpthread); a DLL nobody imports fails it; so does a missing DLL the
# programs load while they run (SDL2); the complete folder passes.
#   tests/windows/imports_check_test.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check="$root/scripts/check-windows-imports.sh"
mingw=x86_64-w64-mingw32
runtime="$(dirname "$("$mingw-g++-posix" -print-libgcc-file-name)")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# expect pass|fail "what" "message it must print, or empty"
expect() {
    local want="$1" what="$2" message="$3" output status=0
    output="$("$check" "$work/folder" 2>&1)" || status=$?
    if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } || { [ "$want" = fail ] && [ "$status" -eq 0 ]; } ||
        { [ -n "$message" ] && ! grep -qF "$message" <<<"$output"; }; then
        echo "FAILED: $what (exit $status):" >&2
        sed 's/^/    /' <<<"$output" >&2
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

mkdir -p "$work/folder/platforms"
printf '#include <iostream>\n#include <thread>\nint main() { std::thread t([] { std::cout << 1; }); t.join(); }\n' \
    >"$work/program.cpp"
"$mingw-g++-posix" -O1 "$work/program.cpp" -o "$work/folder/torvane.exe"
# A plug-in stands in as a root: here the same program under a plug-in's name.
cp "$work/folder/torvane.exe" "$work/folder/platforms/qwindows.dll"
cp "/usr/$mingw/lib/zlib1.dll" "$work/folder/SDL2.dll"

expect fail "the GCC runtime is imported but not shipped" \
    "torvane.exe imports libstdc++-6.dll, which is neither shipped nor a Windows system DLL"
cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "$work/folder/"
expect fail "winpthread, imported by libstdc++, is not shipped" \
    "libstdc++-6.dll imports libwinpthread-1.dll"
cp "/usr/$mingw/lib/libwinpthread-1.dll" "$work/folder/"
expect pass "every import is shipped or the system's" ""
cp "/usr/$mingw/lib/zlib1.dll" "$work/folder/"
expect fail "a DLL nobody imports" "zlib1.dll is shipped but needed by nothing"
rm "$work/folder/zlib1.dll" "$work/folder/SDL2.dll"
expect fail "SDL2, loaded while the programs run, is missing" "sdl2.dll (loaded at run time) is not shipped"

if [ "$failures" -gt 0 ]; then
    echo "imports check tests: $failures failed" >&2
    exit 1
fi
echo "imports check tests: 5 passed"
