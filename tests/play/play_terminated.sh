#!/usr/bin/env bash
# SIGTERM and SIGINT end a play that runs in real time, and the report is
# still written whole, with how far the play came.
source "$(dirname "$0")/lib.sh"
careful="$MARQUELLE_SCENARIOS/careful.json"

for signal in TERM INT; do
    start_reference "ref-$signal"
    "$MARQUELLE" --auto-play "$careful" --games 100 --speed 4 --report "$work/$signal.json" \
        --log "$work/$signal.log" >"$work/$signal.out" 2>"$work/$signal.err" &
    program_pid=$!
    # Once the first ball has been shot, in the middle of the play.
    wait_until 30 grep -q "	user	7A	z" "$work/$signal.log" 2>/dev/null
    kill -"$signal" "$program_pid"
    wait "$program_pid"
    rc=$?
    program_pid=""
    if [ "$rc" = 0 ] && [ "$(json "$work/$signal.json" 'r["summary"]["outcome"]')" = terminated ] &&
        [ "$(json "$work/$signal.json" 'r["summary"]["elapsedMs"] > 0')" = True ] &&
        grep -q "terminated: ended by signal" "$work/$signal.err"; then
        ok "SIG$signal: the report written, $(json "$work/$signal.json" 'r["summary"]["ballsPlayed"]') balls played"
    else
        fail "SIG$signal: exit $rc"
    fi
    stop_reference
    rm -f "$XDG_DATA_HOME/Hathergrove"/*
done
finish
