#!/usr/bin/env bash
# Replay over the local link: the controller plays in the shared folder, and
# the panel's side takes the panel's end of it.
controller_args=()
panel_args=()
connected_title="Connected to {PalmSprings} locally"
# The replay's last file came after the token's: the title says the link is
# active, as after any incoming file.
replayed_title="Active local connection"
connect_program() {
    # A small bound: the log goes on in new files, which the replay takes together.
    start_program --log "$1" --log-max-bytes 400
    check_title "$connected_title"
}
wait_for_link() { check_title "Ready for local communication"; }
reconnect_link() { rm -f "$exchange"/*; }
source "$(dirname "$0")/session.sh"
