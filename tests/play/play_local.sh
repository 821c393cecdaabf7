#!/usr/bin/env bash
# Auto-play over the shared folder, as a controller's CI runs it: the real
# program without a display and marquelle-peer's reference controller, two
# processes. A correct controller passes (exit 0) and its log plays again to
# the controller; a planted fault is reported with its rule (exit 1); no
# controller, and a scenario that is no scenario, are "could not play" (exit 2).
source "$(dirname "$0")/lib.sh"
careful="$MARQUELLE_SCENARIOS/careful.json"

start_reference ref-correct
play correct "$careful" --games 3 --speed 0 --seed 11 --report "$work/correct.json" --log "$work/correct.log"
if [ "$rc" = 0 ] && [ "$(json "$work/correct.json" 'r["summary"]["games"]')" = 3 ] &&
    [ "$(json "$work/correct.json" 'r["summary"]["violations"]')" = 0 ] &&
    grep -q '^Auto-play report' "$work/correct.out" && grep -q 'with seed 11,' "$work/correct.err"; then
    ok "a correct controller: exit 0, 3 games, no violation, the seed told"
else
    fail "a correct controller: exit $rc"
fi
stop_reference

# The panel's side of the play, from its log, to a fresh controller: the
# controller answers as it did.
start_reference ref-replayed
timeout 60 "$MARQUELLE_PEER" --replay "$work/correct.log" --side panel --speed 0 >"$work/replay.out" 2>"$work/replay.err"
replay_rc=$?
[ "$replay_rc" = 0 ] && ok "the play's log replays to the controller: $(tail -n 1 "$work/replay.out")" ||
    fail "the replay of the play's log: exit $replay_rc"
stop_reference
rm -f "$XDG_DATA_HOME/Hathergrove"/*

start_reference ref-faulty --fault wrong-balls-byte:1:2
play faulty "$careful" --games 2 --speed 0 --report "$work/faulty.txt"
if [ "$rc" = 1 ] && grep -q 'violation of rule balls-byte: no balls byte showing 2' "$work/faulty.err" &&
    grep -q '^Violations: 1$' "$work/faulty.txt" && grep -q 'planted: a wrong balls byte' "$work/ref-faulty.out"; then
    ok "a wrong balls byte: exit 1, the rule named, the text report written"
else
    fail "a wrong balls byte: exit $rc"
fi
stop_reference
rm -f "$XDG_DATA_HOME/Hathergrove"/*

# Nobody answers: the probe's time passes.
echo '{"rules": {"probe": {"withinMs": 500}}}' >"$work/impatient.json"
play nobody "$work/impatient.json" --speed 0 --report "$work/nobody.json"
if [ "$rc" = 2 ] && grep -q 'the controller gave no token within 500 ms' "$work/nobody.err" &&
    [ "$(json "$work/nobody.json" 'r["summary"]["outcome"]')" = could-not-play ]; then
    ok "no controller: exit 2, and still a report"
else
    fail "no controller: exit $rc"
fi

echo '{"game": {"balls": "five"}}' >"$work/wrong.json"
play wrong "$work/wrong.json"
if [ "$rc" = 2 ] && grep -q 'game.balls: must be a whole number' "$work/wrong.err" && [ ! -s "$work/wrong.out" ]; then
    ok "a wrong scenario: exit 2, the field named: $(cat "$work/wrong.err")"
else
    fail "a wrong scenario: exit $rc"
fi
finish
