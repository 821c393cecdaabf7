#!/usr/bin/env bash
# Builds and runs every benchmark, each printing its figures against its goal.
# Usage: bench/run.sh   (exit status 1 when a goal is missed)
set -u
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
targets=$(cd build-bench && ninja -t targets all | grep -o '^bench_[a-zA-Z_]*' | sort -u)
cmake --build build-bench -j "$(nproc)" --target $targets || exit 2
export QT_QPA_PLATFORM=offscreen
status=0
# run BENCHMARK [isolated.sh option]
run() {
    echo "== $1"
    ./tests/isolated.sh ${2:-} "build-bench/bench/$1" || status=1
}
run traffic/bench_traffic
run trafficlog/bench_trafficlog
run startup/bench_startup
for b in build-bench/bench/local/bench_* build-bench/bench/serial/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    case "$b" in *bench_localLargeFile) continue ;; esac
    run "${b#build-bench/bench/}"
done
# The window painting on a real (virtual) X server.
run local/bench_localLargeFile --x11-openbox
exit $status
