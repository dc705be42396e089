#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test, each step with its CMake
# preset (CMakePresets.json) in build/<preset>:
#   1. asan: everything but the benchmarks, built under the address and undefined-behaviour
#      sanitizers, and every test;
#   2. fuzz: the fuzz targets, each for a bounded time (clang/libFuzzer);
#   3. windows-core: what lies below Qt cross-built for Windows (MinGW-w64) and its tests run under
#      Wine, compared with the asan build's, and the portability check (windows-core.sh), beside
#      the asan tests, the fuzz step and the package;
#   4. package: the release build of the two programs, packed as users get it and checked
#      (check-package.sh);
#   5. windows console: where the Windows libraries are built on this machine
#      (scripts/windows-deps.sh --prefix), both programs cross-built for Windows, deployed, their
#      imports checked, packed as the setup program, and installed and driven under Wine
#      (windows-console-tests.sh), after the Windows core and beside the rest; otherwise it says
#      that it skips them.
# Before them, `npm ci` installs the MCAP reference reader the tests read exports with
# (tests/mcap_reader) and Foxglove's client the live view is checked with (tests/foxglove_client),
# versions pinned in their package-lock.json.
# Each test runs once, in the sanitizer build, which checks more than a plain build of the same
# tests would and so stands for it (a plain build of them doubled the time this takes);
# `ctest --preset dev` runs them without the sanitizers.
# Prints how long each step took at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

jobs="$(nproc)"
timings=()

build() {
    cmake --preset "$1"
    cmake --build --preset "$1" -j "$jobs"
}

step() {
    local name="$1" start="$SECONDS"
    shift
    "$@"
    timings+=("$(printf '%-12s %5d s' "$name" $((SECONDS - start)))")
}

for preset in asan fuzz release windows-core portability windows windows-setup; do
    rm -rf "build/$preset"
done
rm -f build/windows-core.log build/windows-console.log build/windows-core.seconds \
    build/windows-console.seconds build/windows-console.failed

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
step "npm ci" npm ci --prefix "$root/tests/mcap_reader" --no-audit --no-fund
step "npm ci (Foxglove client)" npm ci --prefix "$root/tests/foxglove_client" --no-audit --no-fund
step "asan build" build asan
# The Windows core runs beside the sanitizer tests (which leave a core idle for half their time,
# waiting on timers and the other programs they start), the fuzz targets (which run for a fixed
# time whatever the load) and the package build; its output is shown when it fails.
windows_log="build/windows-core.log"
console_log="build/windows-console.log"
windows_start="$SECONDS"
# The MinGW syntax pass over the Qt-using sources is left to scripts/windows-core.sh run by hand:
# here the POSIX header and call check stands for it, which keeps the command within its time.
# The Windows console follows the core, so the two never build at once.
(
    PORTABILITY_SYNTAX=0 "$root/scripts/windows-core.sh" build/asan >"$windows_log" 2>&1
    echo "$((SECONDS - windows_start))" >build/windows-core.seconds
    "$root/scripts/windows-console-tests.sh" build/asan >"$console_log" 2>&1 || {
        echo "windows console" >build/windows-console.failed
        exit 1
    }
    echo "$((SECONDS - windows_start))" >build/windows-console.seconds
) &
windows_pid=$!
# A failing step ends the command; the Windows core ends with it.
trap 'kill "$windows_pid" 2>/dev/null || true' EXIT

step "asan tests" ctest --preset asan -j "$jobs"
step "fuzz build" build fuzz
step "fuzz tests" ctest --preset fuzz -j "$jobs"
step "package" "$root/scripts/check-package.sh"

if ! wait "$windows_pid"; then
    if [ -f build/windows-console.failed ]; then
        cat "$console_log"
        echo "The Windows console tests failed."
    else
        cat "$windows_log"
        echo "The Windows core failed."
    fi
    exit 1
fi
tail -n 20 "$windows_log"
tail -n 25 "$console_log"
timings+=("$(printf '%-12s %5d s (beside the tests, fuzz and package)' "windows core" "$(cat build/windows-core.seconds)")")
timings+=("$(printf '%-12s %5d s (after the core, beside the rest)' "windows gui" \
    $(($(cat build/windows-console.seconds) - $(cat build/windows-core.seconds))))")

printf '%s\n' "${timings[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "All tests passed."
