#!/usr/bin/env bash
# A controller waiting in the shared folder identifies itself with a game
# token: the panel records it, shows the game's two partial-opening buttons
# and enables the cabinet front.
source "$(dirname "$0")/../lib.sh"

start_peer --token '{PalmSprings}'
wait_until 5 test -d "$exchange" || fail "the peer did not create the shared folder"
start_program
check_title "Connected to {PalmSprings} locally"
if wait_until 5 peer_has "?"; then ok "the panel probed"; else fail "no probe reached the peer"; fi

check_light "\"Open Ballboard keep Odd\"" 22 83
check_light "\"Open Ballboard keep Even\"" 22 111
check_colour "hidden Bump button (backglass)" 21 55 929292

# The cabinet front takes clicks now: hole 1 goes down and sends "A".
peer_mark
click_hole 1
check_peer_received "hole 1" A
finish
