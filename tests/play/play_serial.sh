#!/usr/bin/env bash
# Auto-play over a serial line (a socat pseudo-terminal pair): the real
# program without a display on one end, marquelle-peer's reference
# controller on the other; then a planted silence, found by its rule alone.
source "$(dirname "$0")/lib.sh"
careful="$MARQUELLE_SCENARIOS/careful.json"
start_serial_pair

start_reference ref-correct --serial "$work/ttyController" --baud 115200
play correct "$careful" --games 3 --speed 0 --serial "$work/ttyPanel" --baud 115200 --report "$work/correct.json" \
    --log "$work/correct.log"
if [ "$rc" = 0 ] && [ "$(json "$work/correct.json" 'r["summary"]["games"]')" = 3 ] &&
    [ "$(json "$work/correct.json" 'r["summary"]["violations"]')" = 0 ] &&
    grep -q 'over the serial port' "$work/correct.err" && grep -q "	>	serial	user	" "$work/correct.log"; then
    ok "a correct controller over the serial line: exit 0, 3 games, no violation"
else
    fail "a correct controller over the serial line: exit $rc"
fi
stop_reference

start_reference ref-silent --serial "$work/ttyController" --baud 115200 --fault silence:1:3 --silence-ms 2500
cat >"$work/quick.json" <<'JSON'
{"games": 2, "timeScale": 0, "giveUpMs": 5000,
 "rules": {"lift": {"withinMs": 500}, "silence": {"withinMs": 500}}}
JSON
play silent "$work/quick.json" --serial "$work/ttyPanel" --baud 115200 --report "$work/silent.json"
if [ "$rc" = 1 ] && [ "$(json "$work/silent.json" '[x["id"] for x in r["rules"] if x["violations"]]')" = "['silence']" ] &&
    [ "$(json "$work/silent.json" 'r["summary"]["games"]')" = 2 ]; then
    ok "a silent controller: exit 1, found by the silence rule alone, the play went on"
else
    fail "a silent controller: exit $rc, $(json "$work/silent.json" '[(x["id"], x["violations"]) for x in r["rules"]]' 2>&1)"
fi
stop_reference

# A port that is not there: could not play.
play missing "$careful" --serial "$work/ttyNone"
[ "$rc" = 2 ] && grep -q 'no serial port' "$work/missing.err" && ok "a missing port: exit 2, said" ||
    fail "a missing port: exit $rc"
finish
