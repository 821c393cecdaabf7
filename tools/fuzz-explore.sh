#!/usr/bin/env bash
# tools/fuzz-explore.sh [SECONDS]: lets the preferences fuzz target explore
# for a while (600 s by default) from a random seed, starting from the
# committed corpus. The test suite runs the same target for a fixed number of
# inputs only; this is the run that looks for new findings. A finding is left
# in build-fuzz/fuzz-artifacts: once it is fixed, add it to tests/fuzz/corpus.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
./tools/install-deps.sh --tests
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMARQUELLE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_LoadXML
# libFuzzer prints the seed it drew ("Seed: N"): -seed=N repeats the run.
exec tests/fuzz/run-fuzz.sh build-fuzz/tests/fuzz/fuzz_LoadXML tests/fuzz/corpus build-fuzz/fuzz-artifacts \
    -max_total_time="$seconds" -seed=0
