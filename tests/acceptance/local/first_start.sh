#!/usr/bin/env bash
# First start beside a shared folder that nobody uses yet: the panel is ready,
# probes once, and on closing writes the disconnect notice straight into
# "fromQMX".
source "$(dirname "$0")/../lib.sh"

mkdir -p "$exchange"
start_program
check_title "Ready for local communication"
from_is() { [ "$(cat "$exchange/fromQMX" 2>/dev/null)" = "$1" ]; }
if wait_until 5 from_is "?"; then ok "fromQMX holds the probe"; else fail "fromQMX holds: $(cat "$exchange/fromQMX" 2>&1)"; fi

xdotool windowactivate --sync "$win"
xdotool key alt+F4
if wait_until 5 program_gone; then ok "alt+F4 ended the program"; else fail "the program still runs after alt+F4"; fi
if from_is "$(printf '?\n\\')"; then ok "fromQMX ends with the disconnect notice"; else fail "fromQMX holds: $(cat "$exchange/fromQMX")"; fi
finish
