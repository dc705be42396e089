#!/usr/bin/env bash
# The Windows console's tests, where the Windows libraries are built on this machine
# (scripts/windows-deps.sh --prefix): builds, checks and packs the setup program
# (windows-package.sh), then installs and drives it under Wine (windows-operator-test.sh) with
# the native build's simulated robot. Says so and succeeds when the libraries are not built.
#   scripts/windows-console-tests.sh NATIVE_BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
native="$1"
# They build the whole console for Windows from scratch: measured from a clean build folder on
# two shared cores, 14.5 min (the build 11.3, packing 1.1, Wine 2) and 4.6 min of CPU, more than
# the test command's twelve minutes hold beside its other steps. Asked for, not assumed.
if [ "${TORVANE_WINDOWS_CONSOLE_TESTS:-0}" != 1 ]; then
    echo "Windows console tests SKIPPED: set TORVANE_WINDOWS_CONSOLE_TESTS=1 to build the" \
         "Windows console and drive its setup program under Wine."
    exit 0
fi
if ! "$root/scripts/windows-deps.sh" --prefix >/dev/null 2>&1; then
    echo "Windows console tests SKIPPED: the Windows libraries are not built on this machine" \
         "(scripts/windows-deps.sh builds them once, in about an hour)."
    exit 0
fi
"$root/scripts/windows-package.sh"
version="$(sed -n 's/^project(Torvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
"$root/scripts/windows-operator-test.sh" "build/windows-setup/Torvane-$version-setup.exe" \
    "$native/robot/torvane-robot" build/windows-setup/operator-test
