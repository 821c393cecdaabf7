#!/usr/bin/env bash
# Builds and runs every benchmark, each printing its figures against its goal.
# Usage: bench/run.sh   (exit status 1 when a goal is missed)
set -u
cd "$(dirname "$0")/.."
./tools/install-deps.sh --tests
# The serial terminal the traffic list is measured against; for the benchmarks only.
if ! dpkg -s cutecom >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends cutecom; } ||
        echo "cutecom could not be installed: the side by side with it is skipped"
fi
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
# With a real window on a virtual X display, painting.
# run_x11 BENCHMARK [its arguments]
run_x11() {
    echo "== $*"
    ./tests/isolated.sh --x11 "build-bench/bench/$1" "${@:2}" || status=1
}
run_x11 traffic/bench_traffic
run_x11 traffic/bench_traffic --only flood --log
run_x11 traffic/bench_trafficCuteCom
# The same with a line end every 16 bytes, so that CuteCom's view holds lines,
# not one ever longer line: the fair comparison.
TRAFFIC_BENCH_PATTERN=$'qh[]7654li8Zz\xB3\x81\n' run_x11 traffic/bench_trafficCuteCom
# The same with a filter on in the program's list (Show > Received only).
TRAFFIC_BENCH_PATTERN=$'qh[]7654li8Zz\xB3\x81\n' run_x11 traffic/bench_trafficCuteCom --filter
# Find and filter over 50,000,000 rows while rows stream, the window painting.
run_x11 find/bench_trafficFind
run_x11 filter/bench_trafficFilter
run trafficlog/bench_trafficlog
run_x11 startup/bench_startup
# The same on Qt's offscreen platform, where nothing reaches a screen.
run startup/bench_startup
for b in build-bench/bench/local/bench_* build-bench/bench/serial/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    case "$b" in *bench_localLargeFile) continue ;; esac
    run "${b#build-bench/bench/}"
done
# The window painting on a real (virtual) X server.
run local/bench_localLargeFile --x11-openbox
# marquelle-peer --replay at full speed to the whole program, the window painting.
run replay/bench_replay --x11-openbox
# Auto-play, the whole program without a window (no display at all) against
# marquelle-peer's reference controller: 10,000 balls as fast as it answers,
# and the player's lateness in real time for an hour while busy programs load
# every core; then a million balls in one process, the memory's curve.
run play/bench_playLocal
run play/bench_playLateness
run play/bench_playMemory
exit $status
