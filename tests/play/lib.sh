#!/usr/bin/env bash
# Helpers of the auto-play scripts: the built program without any display,
# marquelle-peer's reference controller, and a socat pair where a serial line
# is wanted. Runs inside tests/isolated.sh with MARQUELLE, MARQUELLE_PEER and
# MARQUELLE_SCENARIOS set.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-play.XXXXXX")
reference_pid=""
socat_pid=""
program_pid=""
fails=0
# No display of any kind: auto-play needs none.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$reference_pid" ] && kill "$reference_pid" 2>/dev/null
    [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "$fails" != 0 ]; then
        for log in "$work"/*.out "$work"/*.err; do
            [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -n 40 "$log"; }
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
finish() {
    [ "$fails" = 0 ] && { echo "PASS"; exit 0; }
    echo "$fails check(s) failed"
    exit 1
}

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# start_reference NAME [its options]: the reference controller in the
# background, its output in $work/NAME.out.
start_reference() {
    local name=$1
    shift
    "$MARQUELLE_PEER" --reference "$@" >"$work/$name.out" 2>"$work/$name.err" &
    reference_pid=$!
}
stop_reference() {
    [ -n "$reference_pid" ] && kill "$reference_pid" 2>/dev/null
    wait "$reference_pid" 2>/dev/null
    reference_pid=""
}

# play NAME [marquelle's options]: auto-play in the foreground; its exit code
# in $rc, standard output and error in $work/NAME.out and .err.
play() {
    local name=$1
    shift
    timeout 120 "$MARQUELLE" --auto-play "$@" >"$work/$name.out" 2>"$work/$name.err"
    rc=$?
}

# json FILE EXPRESSION: a value of the report, read with Python's json.
json() {
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"
}

# A serial line: $work/ttyPanel for the program, $work/ttyController for the peer.
start_serial_pair() {
    socat pty,raw,echo=0,link="$work/ttyPanel" pty,raw,echo=0,link="$work/ttyController" 2>"$work/socat.err" &
    socat_pid=$!
    wait_until 5 test -e "$work/ttyController" || { fail "socat made no pair"; finish; }
}
