#!/usr/bin/env bash
# Runs a command with a session bus and the accessibility bus, as a desktop
# with a screen reader has them, and Qt's bridge to it switched on.
# Usage: with_accessibility_bus.sh COMMAND...   (inside isolated.sh --x11)
set -u
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
trap 'kill "$launcher" "$DBUS_SESSION_BUS_PID" 2>/dev/null' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
