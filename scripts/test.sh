#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test, each step with its CMake
# preset (CMakePresets.json) in build/<preset>:
#   1. dev: the full build (console, links, core, simulated robot, benchmarks) and all its tests;
#   2. asan: the core tests again under the address and undefined-behaviour sanitizers;
#   3. fuzz: the fuzz targets, each for a bounded time (clang/libFuzzer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

jobs="$(nproc)"

for preset in dev asan fuzz; do
    rm -rf "build/$preset"
done

for preset in dev asan fuzz; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

echo "All tests passed."
