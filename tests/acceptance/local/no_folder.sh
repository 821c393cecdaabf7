#!/usr/bin/env bash
# Without the shared folder the panel still says it is ready, and it does not
# create the folder: the program at the other end owns it.
source "$(dirname "$0")/../lib.sh"

start_program
check_title "Ready for local communication"
# Several ticks of the link, with the probe waiting in the queue.
sleep 0.5
if [ ! -e "$exchange" ]; then ok "no shared folder was created"; else fail "the panel created $exchange"; fi
finish
