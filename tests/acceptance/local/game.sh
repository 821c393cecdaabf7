#!/usr/bin/env bash
# A game's worth of commands from the panel's controls, clicked with the real
# mouse, reach the controller in order.
source "$(dirname "$0")/../lib.sh"

connect_local '{Controller}'
peer_mark

click_control 296 402 30 24  # coin in
click_control 337 402 30 24  # ten credits
click_control 349 186 130 24 # launch ball
click_hole 8
click_hole 17
click_hole 25
click_hole 8                 # up again: nothing is sent
click_control 349 272 47 24  # yellow roll-over
click_control 427 272 47 24  # red roll-over
click_control 26 402 30 24   # feature A: press and release
press_at 248 414             # feature F, dragged off before the release
drag_to 248 300
release
click_control 450 402 30 24  # R
click_control 129 443 30 30  # blue player button
click_control 87 443 30 30   # white player button
click_control 418 404 22 22  # golden button: the release sends nothing
click_at 380 458             # knob, left half
click_at 405 458             # knob, right half
click_control 461 447 14 14  # lift-ball button
click_control 179 347 109 30 # ball return
click_control 349 353 130 24 # tilt

check_peer_received "a game" 0 ')' z H Q Y 8 9 a '^' f '^' r '^' v '^' w '^' g '<' '>' . Z t
finish
