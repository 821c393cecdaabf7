#!/usr/bin/env bash
# The controller resets the panel and lights and darkens the roll-over lamps;
# each of these messages is echoed back. Each step changes both lamps, so that
# a screenshot from before the step cannot pass its check.
source "$(dirname "$0")/../lib.sh"

start_peer --token '{Controller}'
start_program
check_title "Connected to {Controller} locally"
wait_until 5 peer_has "?" || fail "no probe reached the peer"

peer_mark
peer_says q 7 5
check_peer_received "reset and lamps on" q 7 5
check_colour "yellow lamp lit" 372 248 FFE400
check_colour "red lamp lit" 450 248 FF0000

peer_mark
peer_says 6 4
check_peer_received "lamps off" 6 4
check_colour "yellow lamp dark" 372 248 808000
check_colour "red lamp dark" 450 248 800000

peer_mark
peer_says 7 5
check_peer_received "lamps on again" 7 5
check_colour "yellow lamp lit again" 372 248 FFE400
check_colour "red lamp lit again" 450 248 FF0000

peer_mark
peer_says q
check_peer_received "reset" q
check_colour "yellow lamp dark after reset" 372 248 808000
check_colour "red lamp dark after reset" 450 248 800000
finish
