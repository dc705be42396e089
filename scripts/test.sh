#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test, each step with its CMake
# preset (CMakePresets.json) in build/<preset>:
#   1. asan: everything but the benchmarks, built under the address and undefined-behaviour
#      sanitizers, and every test;
#   2. fuzz: the fuzz targets, each for a bounded time (clang/libFuzzer);
#   3. windows-core: what lies below Qt cross-built for Windows (MinGW-w64) and its tests run under
#      Wine, compared with the asan build's, and the portability check (windows-core.sh);
#   4. package: the release build of the two programs, packed as users get it and checked
#      (check-package.sh).
# Before them, `npm ci` installs the MCAP reference reader the tests read exports with
# (tests/mcap_reader, versions pinned in its package-lock.json).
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

for preset in asan fuzz release windows-core portability; do
    rm -rf "build/$preset"
done

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
step "npm ci" npm ci --prefix "$root/tests/mcap_reader" --no-audit --no-fund
for preset in asan fuzz; do
    step "$preset build" build "$preset"
    step "$preset tests" ctest --preset "$preset" -j "$jobs"
done

step "windows core" "$root/scripts/windows-core.sh" build/asan
step "package" "$root/scripts/check-package.sh"

printf '%s\n' "${timings[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "All tests passed."
