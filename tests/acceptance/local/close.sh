#!/usr/bin/env bash
# Closing the window with alt+F4 through the window manager sends the
# controller the disconnect notice, and the program ends.
source "$(dirname "$0")/../lib.sh"

connect_local '{Controller}'

peer_mark
close_with_alt_f4
check_peer_received "closing" '\\'
wait "$program_pid"
status=$?
program_pid=""
[ "$status" = 0 ] && ok "exit status 0" || fail "exit status $status"
finish
