#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh --tests
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"
# The fuzz targets need clang's libFuzzer, so they get a build tree of their own.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMARQUELLE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
cd build
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
