#!/usr/bin/env bash
# A game's worth of commands played with the real keyboard, key down and key up
# as a player's fingers make them, reaches the controller in order; the keys
# step aside while the traffic list has the focus, and a key held while another
# program takes the focus lets go of its button; a game button's key works
# while the game shows the button.
source "$(dirname "$0")/../lib.sh"

connect_local '{Controller}'
xdotool windowactivate --sync "$win"
peer_mark

press_key() { xdotool key --window "$win" "$@"; sleep 0.05; }
hold_key() { xdotool keydown "$1"; sleep "${2:-0.05}"; }
let_go() { xdotool keyup "$1"; sleep 0.05; }

press_key 0 minus           # coin in, ten credits
press_key 6                 # launch ball
press_key e                 # hole 8
press_key e                 # up again: nothing is sent
press_key slash             # hole 25
press_key 8 9               # the roll-overs
hold_key j 1.5              # blue player button, held long enough to repeat
let_go j
hold_key y                  # feature A and R held together
hold_key backslash
let_go y
let_go backslash
press_key Left Right        # the knob's halves
press_key bracketright      # golden button: no release
press_key apostrophe        # lift-ball button
press_key equal             # tilt
press_key F3                # lift ball: with a controller, played on the panel and echoed
check_peer_received "keys" 0 ')' z H Y 8 9 v '^' a r '^' '^' '<' '>' g . t l

# While the traffic list has the focus, its keys are its own.
peer_mark
click_control 108 620 355 20
press_key e
sleep 0.3
if peer_received_is; then ok "the traffic list kept its keys"; else fail "the traffic list's keys reached the peer: $(peer_received | tr '\n' ' ')"; fi
# A click on an empty place of the backglass gives the keys back.
click_at 150 20
press_key w
check_peer_received "keys back" G

# Another program takes the focus while a key is held.
peer_mark
hold_key h
focus_other_program
check_peer_received "focus lost while held" w '^'
xdotool keyup h
kill "$other_pid" 2>/dev/null
xdotool windowactivate --sync "$win"
sleep 0.3
if peer_received_is w '^'; then ok "the key's release sent nothing more"; else fail "after the release: $(peer_received | tr '\n' ' ')"; fi

# F11 works "Open Ballboard keep Odd" while a game shows it: the panel opens
# the ballboard itself and echoes the "h"; without the game it does nothing.
peer_mark
press_key F11 F3
check_peer_received "F11 without the game, then F3" l
peer_says '{PalmSprings}'
check_title "Connected to {PalmSprings} locally"
peer_mark
press_key F11
check_peer_received "F11 with the game" h
finish
