#!/usr/bin/env bash
# A game played once by hand on the logging panel, then replayed from its log
# by marquelle-peer: the controller's side to a fresh panel, and the panel's
# side to the controller, whose next firmware gets one message wrong. Sourced
# by the scenario of each link, which defines:
#   connect_program LOG   start the program logging to LOG and connect it
#   controller_args       marquelle-peer's arguments for the controller's end
#   panel_args            marquelle-peer's arguments for the panel's end
#   reconnect_link        a fresh link between the two ends, nothing left on it
source "$(dirname "$0")/../lib.sh"

recorded="$work/recorded.log"
replayed="$work/replayed.log"

# The controller's firmware: it answers the probe with its token, hole 8 with a
# reset, feature A with the lamp $1 and the balls count 3.
firmware() {
    printf '%s\n' 'wait-for ?' '{PalmSprings}' 'wait-for H' 'q' 'wait-for a' "$1" '\xB3' >"$work/firmware-$1.txt"
    echo "$work/firmware-$1.txt"
}

# The bytes of the rows a log holds from the controller, and from the user.
controller_bytes() { grep -P '^\d[^\t]*\t<\t(local|serial)\t' "$1" | cut -f 5 | tr '\n' ' '; }
user_bytes() { grep -P '^\d[^\t]*\t>\t(local|serial)\tuser\t' "$1" | cut -f 5 | tr '\n' ' '; }
token_hex=7B50616C6D537072696E67737D

controller=""
start_controller() {
    "$MARQUELLE_PEER" "${controller_args[@]}" --script "$(firmware "$1")" >"$work/controller.log" 2>&1 &
    controller=$!
}
stop_controller() {
    [ -n "$controller" ] && kill "$controller" 2>/dev/null && wait "$controller" 2>/dev/null
    controller=""
}
trap 'stop_controller; cleanup' EXIT

# 1. The game, played by hand and logged.
reconnect_link
start_controller 7
connect_program "$recorded"
click_hole 8
sleep 0.5
click_control 26 402 30 24 # feature A
check_colour "the yellow lamp, lit by the controller," 372 248 FFE400
close_with_alt_f4
stop_controller
if [ "$(controller_bytes "$recorded")" = "$token_hex 71 37 B3 " ] && [ "$(user_bytes "$recorded")" = "48 61 5E " ]; then
    ok "the log holds the controller's messages and the user's presses"
else
    fail "the log holds the controller's $(controller_bytes "$recorded")and the user's $(user_bytes "$recorded")"
    cat "$recorded"
fi

# 2. The controller's side played to a fresh panel, at five times the speed.
reconnect_link
start_program --log "$replayed"
wait_for_link
if "$MARQUELLE_PEER" "${controller_args[@]}" --replay "$recorded" --speed 5 >"$work/replay.log" 2>&1; then
    ok "the controller's side was replayed"
else
    fail "replaying the controller's side ended with status $?: $(cat "$work/replay.log")"
fi
check_title "${replayed_title:-$connected_title}"
check_colour "the yellow lamp, lit by the replay," 372 248 FFE400
close_with_alt_f4
if [ "$(controller_bytes "$replayed")" = "$(controller_bytes "$recorded")" ]; then
    ok "the replayed panel received what the recorded one did"
else
    fail "the replayed panel received $(controller_bytes "$replayed"), the recorded one $(controller_bytes "$recorded")"
fi

# 3. The panel's side played to the same firmware: no difference.
reconnect_link
start_controller 7
if "$MARQUELLE_PEER" "${panel_args[@]}" --replay "$recorded" --side panel --speed 5 >"$work/replay.log" 2>&1; then
    ok "the firmware sent what the log holds: $(tail -n 1 "$work/replay.log")"
else
    fail "replaying the panel's side ended with status $?: $(cat "$work/replay.log")"
fi
stop_controller

# 4. The next firmware lights the red lamp instead: the difference, exit code 1.
reconnect_link
start_controller 5
"$MARQUELLE_PEER" "${panel_args[@]}" --replay "$recorded" --side panel --speed 5 >"$work/replay.log" 2>&1
status=$?
stop_controller
line=$(grep -nP '^\d[^\t]*\t<\t(local|serial)\t\t37\t' "$recorded" | cut -d: -f1)
if [ "$status" = 1 ] && grep -qxF -- "- line $line  7" "$work/replay.log" && grep -qxF -- "+ received  5" "$work/replay.log"; then
    ok "the changed firmware's difference was reported with exit code 1"
else
    fail "the changed firmware gave status $status and: $(cat "$work/replay.log")"
fi
finish
