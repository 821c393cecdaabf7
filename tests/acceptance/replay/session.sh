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

# The files of a log, oldest first: LOG.N ... LOG.1, LOG.
log_files() {
    local n=1 files=("$1")
    while [ -e "$1.$n" ]; do
        files=("$1.$n" "${files[@]}")
        n=$((n + 1))
    done
    printf '%s\n' "${files[@]}"
}
# The bytes of the rows a log holds from the controller, and from the user.
controller_bytes() { log_files "$1" | xargs cat | grep -P '^\d[^\t]*\t<\t(local|serial)\t' | cut -f 5 | tr '\n' ' '; }
user_bytes() { log_files "$1" | xargs cat | grep -P '^\d[^\t]*\t>\t(local|serial)\tuser\t' | cut -f 5 | tr '\n' ' '; }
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
# The firmware's reset to hole 8 has come (the log writes within 50 ms).
reset_logged() { log_files "$recorded" | xargs cat 2>/dev/null | grep -qP '^\d[^\t]*\t<\t(local|serial)\t\t71\t'; }
wait_until 10 reset_logged || fail "the controller's answer to hole 8 never reached the log"
click_control 26 402 30 24 # feature A
check_colour "the yellow lamp, lit by the controller," 372 248 FFE400
close_with_alt_f4
stop_controller
mapfile -t recorded_files < <(log_files "$recorded")
if [ "${#recorded_files[@]}" -gt 1 ]; then
    ok "the log went on in ${#recorded_files[@]} files past its bound"
else
    fail "the log did not go on in a new file past its bound: $(ls -l "$recorded"*)"
fi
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
if "$MARQUELLE_PEER" "${controller_args[@]}" --replay "${recorded_files[@]}" --speed 5 >"$work/replay.log" 2>&1; then
    ok "the controller's side was replayed from the log's files"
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
if "$MARQUELLE_PEER" "${panel_args[@]}" --replay "${recorded_files[@]}" --side panel --speed 5 >"$work/replay.log" 2>&1; then
    ok "the firmware sent what the log holds: $(tail -n 1 "$work/replay.log")"
else
    fail "replaying the panel's side ended with status $?: $(cat "$work/replay.log")"
fi
stop_controller

# 4. The next firmware lights the red lamp instead: the difference, exit code 1.
reconnect_link
start_controller 5
"$MARQUELLE_PEER" "${panel_args[@]}" --replay "${recorded_files[@]}" --side panel --speed 5 >"$work/replay.log" 2>&1
status=$?
stop_controller
# The lamp's row: its file and line.
place=$(grep -nP '^\d[^\t]*\t<\t(local|serial)\t\t37\t' "${recorded_files[@]}" | head -n 1)
file=${place%%:*}
line=$(echo "$place" | cut -d: -f2)
if [ "$status" = 1 ] && grep -qxF -- "- $file line $line  7" "$work/replay.log" && grep -qxF -- "+ received  5" "$work/replay.log"; then
    ok "the changed firmware's difference was reported with exit code 1"
else
    fail "the changed firmware gave status $status and: $(cat "$work/replay.log")"
fi
finish
