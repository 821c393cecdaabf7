#!/usr/bin/env bash
# A 7-inch screen (800 x 480) in a Wayland session: weston with its panel at
# the top and a French keyboard. The main window ends above the screen's
# bottom edge; the code sheet, opened from the keyboard, lies inside the
# screen; Escape closes it and the keys play the panel again (the key that
# prints "&" on a French keyboard plays hole 1). Runs in isolated.sh --weston.
source "$(dirname "$0")/../lib.sh"

# A picture of the whole output, as weston has it.
shot() {
    (cd "$work" && rm -f wayland-screenshot-*.png && weston-screenshooter >/dev/null 2>&1 &&
        mv wayland-screenshot-*.png "$1.png")
}
# The lowest row that differs between two pictures, plus one (0: none differ).
changed_below() {
    local box
    box=$(convert "$work/$1.png" "$work/$2.png" -compose difference -composite -colorspace gray -threshold 0 \
        -format '%@' info: 2>/dev/null)
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo 0; return; }
    [ "${BASH_REMATCH[1]}" = 0 ] && { echo 0; return; }
    echo $((BASH_REMATCH[4] + BASH_REMATCH[2]))
}
# Keys typed on weston's own window reach the Wayland window that has the keys.
compositor=$(xdotool search --class Weston 2>/dev/null | head -n 1)
[ -n "$compositor" ] || { fail "no window of weston's"; finish; }
xdotool windowfocus --sync "$compositor" 2>/dev/null
keys() { xdotool key --delay 150 "$@"; sleep 0.5; }

sleep 1
shot desktop
start_peer --token '{Controller}'
"$MARQUELLE" >"$work/program.log" 2>&1 &
program_pid=$!
wait_until 20 peer_has "?" || { fail "the program did not start on Wayland"; finish; }
sleep 2
shot program
bottom=$(changed_below desktop program)
if [ "$bottom" -gt 0 ] && [ "$bottom" -lt 480 ]; then
    ok "the main window ends at row $bottom, above the screen's bottom edge"
else
    fail "the main window reaches the screen's bottom edge (rows changed down to $bottom of 480)"
fi

# Help > Show codesheet from the keyboard.
keys alt+h Down Return
sleep 1
shot sheet
bottom=$(changed_below program sheet)
if [ "$bottom" -gt 0 ] && [ "$bottom" -lt 480 ]; then
    ok "the code sheet ends at row $bottom, inside the screen"
else
    fail "the code sheet reaches the screen's bottom edge (rows changed down to $bottom of 480)"
fi

# Escape closes it, and the next key plays the panel.
peer_mark
keys Escape
sleep 1
shot closed
[ "$(changed_below program closed)" -lt "$bottom" ] && ok "Escape closed the code sheet" ||
    fail "the code sheet is still shown after Escape"
keys ampersand
check_peer_received "the key after Escape" A
finish
