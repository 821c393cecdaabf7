#!/usr/bin/env bash
# Closing the window with alt+F4 through the window manager sends the
# controller the disconnect notice, and the program ends.
source "$(dirname "$0")/../lib.sh"

start_peer --token '{Controller}'
start_program
check_title "Connected to {Controller} locally"
wait_until 5 peer_has "?" || fail "no probe reached the peer"

peer_mark
xdotool windowactivate --sync "$win"
xdotool key alt+F4
check_peer_received "closing" '\\'
if wait_until 5 program_gone; then ok "the program ended"; else fail "the program still runs"; fi
wait "$program_pid"
status=$?
program_pid=""
[ "$status" = 0 ] && ok "exit status 0" || fail "exit status $status"
finish
