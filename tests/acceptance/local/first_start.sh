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

close_with_alt_f4
if from_is "$(printf '?\n\\')"; then ok "fromQMX ends with the disconnect notice"; else fail "fromQMX holds: $(cat "$exchange/fromQMX")"; fi
finish
