#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test:
#   1. the full build (console, links, core, simulated robot) and all its tests;
#   2. the core tests again under the address and undefined-behaviour sanitizers;
#   3. the fuzz targets, each for a bounded time (clang/libFuzzer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

rm -rf build/test build/asan build/fuzz

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON \
      -DTORVANE_CORE_ONLY=ON -DTORVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300

CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTORVANE_FUZZ=ON -DTORVANE_CORE_ONLY=ON
cmake --build build/fuzz -j "$jobs"
ctest --test-dir build/fuzz --output-on-failure -L fuzz --timeout 300

echo "All tests passed."
