#!/usr/bin/env bash
# The window's place and a serial setting chosen by the user survive closing
# and starting again, through the preferences file.
source "$(dirname "$0")/../lib.sh"

prefs="$XDG_CONFIG_HOME/marquelle.pref"
# stored_baud_row: the row of the Baudrate popup stored in the preferences file.
stored_baud_row() { grep -A1 '<key>pumBaud</key>' "$prefs" 2>/dev/null | sed -n 's:.*<integer>\(.*\)</integer>.*:\1:p'; }
place() { xdotool getwindowgeometry --shell "$win" | grep -E '^[XY]=' | tr '\n' ' '; }
close_window() {
    close_with_alt_f4
    program_pid=""
}

# The place once the window manager has finished moving the window: the same twice running.
settled_place() {
    local first
    first=$(place)
    sleep 0.1
    [ "$first" = "$(place)" ] && [ "$first" != "$1" ]
}

start_program
opened=$(place)
xdotool windowmove --sync "$win" 100 60
wait_until 5 settled_place "$opened" || fail "the window did not move"
moved=$(place)
# The Baudrate popup, from 9600 two rows down to 19200, with the mouse and keys.
open_popup 234 493 80 20
choose_in_popup Down Down Return
close_window
[ "$(stored_baud_row)" = 10 ] && ok "the preferences file holds the chosen rate" ||
    fail "the preferences file holds the rate row \"$(stored_baud_row)\", expected 10"

start_program
[ "$(place)" = "$moved" ] && ok "the window opened where it was: $moved" || fail "the window opened at $(place), expected $moved"
# Closing again stores what the popup shows: the restored rate.
close_window
[ "$(stored_baud_row)" = 10 ] && ok "the restored rate was stored again" ||
    fail "the rate row stored after the restart is \"$(stored_baud_row)\", expected 10"
finish
