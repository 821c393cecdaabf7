#!/usr/bin/env bash
# The program logs a steady stream to a file and is killed outright: the file
# is readable, and every row listed more than 100 ms before the kill is in it.
source "$(dirname "$0")/../lib.sh"

log="$work/traffic.log"
# Milliseconds since midnight of a time of day hh:mm:ss.zzz.
msecs() { awk -F '[:.]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }'; }

# A reset every 10 ms for a minute; the panel echoes each one on the link, and
# the controller prints the echoes with the time it read them.
script="$work/stream.txt"
for _ in $(seq 1 6000); do printf 'q\nsleep 10\n'; done >"$script"
start_peer --token '{PalmSprings}'
start_program --log "$log"
check_title "Connected to {PalmSprings} locally"
peer_says "$(cat "$script")" 2>/dev/null &
sleep 3
killed_at=$(date +%H:%M:%S.%3N | msecs)
kill -9 "$program_pid"
wait "$program_pid" 2>/dev/null
program_pid=""
sleep 0.3

# Echoes read by the controller more than 100 ms before the kill: their rows
# were listed before that.
due=$(cut -d ' ' -f 1,2 "$work/peer.log" | awk '$2 == "q" { print $1 }' | msecs |
    awk -v limit=$((killed_at - 100)) '$1 < limit' | wc -l)
logged=$(grep -cP '^\d[^\t]*\t<\tlocal\t\t71\tq$' "$log")
if [ "$due" -gt 50 ] && [ "$logged" -ge "$due" ]; then
    ok "$logged resets in the log, of the $due listed more than 100 ms before the kill"
else
    fail "$logged resets in the log, $due listed more than 100 ms before the kill"
fi

# Every line but a last one cut short is a whole row; marquelle-peer reads it.
bad=$(head -n -1 "$log" | grep -vcP '^(#.*|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\t[<>!]\t(panel|local|serial)\t(user|auto)?\t([0-9A-F]{2})*\t.*)$')
[ "$bad" = 0 ] && ok "every line of the log is a whole row" || fail "$bad lines of the log are not rows"
# A fresh panel takes the logged session from the controller's side. The
# controller of the stream, still playing its script, goes first: it would
# keep writing "toQMX" for the fresh panel.
kill "$peer_pid" 2>/dev/null
wait "$peer_pid" 2>/dev/null
peer_pid=""
exec 3>&-
rm -rf "$exchange"
start_program
check_title "Ready for local communication"
if "$MARQUELLE_PEER" --replay "$log" --speed 0 >"$work/replay.log" 2>&1; then
    ok "marquelle-peer replays the log to a fresh panel: $(tail -n 1 "$work/replay.log")"
else
    fail "marquelle-peer could not replay the log: $(cat "$work/replay.log")"
fi
finish
