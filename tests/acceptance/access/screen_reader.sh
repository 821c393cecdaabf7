#!/usr/bin/env bash
# The panel through a screen reader's eyes: the program on a desktop's
# accessibility bus, read with Debian's python3-pyatspi. Every control the
# layout table names is there as the program's own interfaces say; a hole and
# a player button pressed through their actions send their commands to the
# controller; the lamp's and the balls count's changes are told.
source "$(dirname "$0")/../lib.sh"

# A session bus and the accessibility bus, as a desktop has them.
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
atspi_pid=$!
trap 'kill "$atspi_pid" "$DBUS_SESSION_BUS_PID" 2>/dev/null; cleanup' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

QT_QPA_PLATFORM=offscreen "$MARQUELLE_ACCESS_TABLE" >"$work/table.tsv" 2>"$work/table.log"
[ -s "$work/table.tsv" ] || { fail "no table of the controls"; finish; }

connect_local '{Controller}'
peer_mark
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$work/table.tsv" "$work/ready" >"$work/reader.log" 2>&1 &
reader_pid=$!
if wait_until 60 test -e "$work/ready"; then
    peer_says 7 '\xB3' '{Other}'
fi
wait "$reader_pid"
reader_status=$?
grep -v '^ok ' "$work/reader.log"
echo "$(grep -c '^ok ' "$work/reader.log") checks of the screen reader passed"
[ "$reader_status" = 0 ] || fail "the screen reader's checks"
# The lamp's "7" is echoed back to the controller.
check_peer_received "pressed through their actions" H v '^' 7
finish
