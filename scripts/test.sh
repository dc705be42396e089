#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test, each step with its CMake
# preset (CMakePresets.json) in build/<preset>:
#   1. dev: the full build (console, links, core, simulated robot, benchmarks) and all its tests;
#   2. asan: every test again, built under the address and undefined-behaviour sanitizers;
#   3. fuzz: the fuzz targets, each for a bounded time (clang/libFuzzer);
#   4. package: the Debian package built from the dev build and checked (check-package.sh).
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

for preset in dev asan fuzz; do
    rm -rf "build/$preset"
done

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for preset in dev asan fuzz; do
    step "$preset build" build "$preset"
    step "$preset tests" ctest --preset "$preset" -j "$jobs"
done

step "package" "$root/scripts/check-package.sh" build/dev

printf '%s\n' "${timings[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "All tests passed."
