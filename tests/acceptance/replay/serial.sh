#!/usr/bin/env bash
# Replay over a serial line: a socat pair, the panel's end chosen in the port
# list (and opened again at the next start, as the saved port).
connected_title="Connected to {PalmSprings} via serialUSB"
connect_program() {
    # A small bound: the log goes on in new files, which the replay takes together.
    start_program --log "$1" --log-max-bytes 400
    choose_serial_port
    check_title "$connected_title"
}
wait_for_link() { check_title "Serial port $panel_end opened"; }
reconnect_link() {
    [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null && wait "$socat_pid" 2>/dev/null
    rm -f "$work/panel-end" "$work/controller-end"
    start_serial_pair
    controller_args=(--serial "$controller_end")
    panel_args=(--serial "$panel_end")
}
source "$(dirname "$0")/session.sh"
