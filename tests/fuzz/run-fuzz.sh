#!/usr/bin/env bash
# run-fuzz.sh BINARY CORPUS ARTIFACTS SECONDS
# Runs a libFuzzer binary for a bounded time on a copy of its seed corpus.
# Fails when the binary is missing and on any crash, hang, leak or sanitizer
# report.
set -u
binary=$1 corpus=$2 artifacts=$3 seconds=$4
if [ ! -x "$binary" ]; then
    echo "FAIL: fuzz binary $binary is missing; test.sh builds it in build-fuzz (needs clang and libclang-rt-14-dev)"
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$corpus"/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
dict=$(dirname "$0")/xml.dict
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$dict" -artifact_prefix="$artifacts/" "$work/corpus" >"$work/log" 2>&1
status=$?
tail -n 40 "$work/log"
if [ $status -ne 0 ] || grep -qE 'runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer|ERROR: libFuzzer' "$work/log"; then
    echo "FAIL: the fuzz run ended with status $status; see the report above and $artifacts"
    exit 1
fi
echo "fuzz run finished cleanly after $seconds s"
