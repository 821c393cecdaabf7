#!/usr/bin/env bash
# While another program has the focus the panel gives the serial port up, so
# that another program can open it; back in the panel, the port is taken again
# and the link goes on.
source "$(dirname "$0")/../lib.sh"

start_serial_pair
start_peer --serial "$controller_end" --token '{Controller}'
start_program
choose_serial_port
check_title "Connected to {Controller} via serialUSB"

# Another opener of the panel's end: it opens the port and ends at once.
port_free() { "$MARQUELLE_PEER" --serial "$panel_end" exit >/dev/null 2>&1; }
port_busy() { ! port_free; }
port_busy && ok "the panel holds the port" || fail "the port could be opened while the panel uses it"

focus_other_program
if wait_until 5 port_free; then ok "the port is free while another program has the focus"; else fail "the port stays busy without the focus"; fi

xdotool windowactivate --sync "$win"
if wait_until 5 port_busy; then ok "the panel holds the port again"; else fail "the port stays free with the focus back"; fi
peer_mark
click_hole 2
check_peer_received "hole 2 after the focus came back" B
check_title "Connected to {Controller} via serialUSB"
finish
