#!/usr/bin/env bash
# The program logs a steady stream while Debian's logrotate rotates the log
# twice with README's snippet: every row is in one of the three files, once,
# each file begins with the comment line and holds whole rows only, the log
# says where it started again, and `marquelle-peer --replay FILE*` plays the
# files in their order although the shell lists them otherwise.
source "$(dirname "$0")/../lib.sh"

log="$work/game.log"
readme="$(dirname "$0")/../../../README.md"
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
[ -x "$logrotate" ] || { fail "logrotate is not installed (tools/install-deps.sh installs it)"; finish; }

# README's snippet for this log: its first block that opens with a path.
awk -v path="$log" '
    /^    \/[^ ]+ \{$/ && !found { found = 1; print path " {"; next }
    found == 1 { print; if ($0 ~ /^    \}$/) found = 2 }' "$readme" | sed 's/^    //' >"$work/logrotate.conf"
grep -q "^$log {" "$work/logrotate.conf" || { fail "README gives no logrotate snippet"; finish; }
rotate() { "$logrotate" -s "$work/logrotate.state" -f "$work/logrotate.conf" 2>>"$work/logrotate.log"; }

# A reset every 10 ms, 300 of them; the panel echoes each one.
resets=300
script="$work/stream.txt"
for _ in $(seq 1 $resets); do printf 'q\nsleep 10\n'; done >"$script"
start_peer --token '{PalmSprings}'
start_program --log "$log" --log-max-bytes 0
check_title "Connected to {PalmSprings} locally"
peer_says "$(cat "$script")"
sleep 1
rotate && ok "logrotate rotated the log" || fail "logrotate failed: $(cat "$work/logrotate.log")"
sleep 1
rotate && ok "logrotate rotated it again" || fail "logrotate failed again: $(cat "$work/logrotate.log")"
files=("$log.2" "$log.1" "$log")
# The panel has listed every reset once the log holds them (it writes within 50 ms).
logged() { cat "${files[@]}" 2>/dev/null | grep -cP '^\d[^\t]*\t<\tlocal\t\t71\tq$'; }
all_logged() { [ "$(logged)" -ge $resets ]; }
wait_until 30 all_logged || fail "the panel listed $(logged) of the $resets resets"
close_with_alt_f4

for file in "${files[@]}"; do
    if [ "$(head -n 1 "$file" 2>/dev/null | cut -c1-20)" != "# Marquelle traffic:" ]; then
        fail "$file does not begin with the comment line"
    elif grep -vqP '^(#.*|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\t[<>!]\t(panel|local|serial)\t(user|auto)?\t([0-9A-F]{2})*\t.*)$' "$file"; then
        fail "$file holds a line that is not a whole row"
    else
        ok "$file is whole"
    fi
done
[ -e "$log.3" ] && fail "a fourth file, $log.3, appeared"
received=$(cat "${files[@]}" | grep -cP '^\d[^\t]*\t<\tlocal\t\t71\tq$')
sent=$(cat "${files[@]}" | grep -cP '^\d[^\t]*\t>\tlocal\tauto\t71\tq$')
if [ "$received" = $resets ] && [ "$sent" = $resets ]; then
    ok "the three files hold the $resets resets and their $resets echoes, once each"
else
    fail "the three files hold $received resets and $sent echoes of $resets"
fi
started=$(cat "$log.1" "$log" | grep -cP '\t!\tpanel\t\t\tLog file renamed: started again at its name \(')
[ "$started" = 2 ] && ok "the log says where it started again, twice" ||
    fail "the log says $started times where it started again"

# A fresh panel takes the logged session from the controller's side, from
# the files as the shell lists them (game.log game.log.1 game.log.2).
kill "$peer_pid" 2>/dev/null
wait "$peer_pid" 2>/dev/null
peer_pid=""
exec 3>&-
rm -rf "$exchange"
start_program
check_title "Ready for local communication"
if "$MARQUELLE_PEER" --replay "$log"* --speed 0 >"$work/replay.log" 2>"$work/replay-errors.log"; then
    ok "marquelle-peer replays the log's files: $(tail -n 1 "$work/replay.log")"
else
    fail "marquelle-peer could not replay the log: $(cat "$work/replay-errors.log")"
fi
if grep -qxF "the files are played in the order they were written: ${files[*]}" "$work/replay-errors.log"; then
    ok "in the order they were written, as standard error says"
else
    fail "standard error says: $(cat "$work/replay-errors.log")"
fi
from_controller=$(cat "${files[@]}" | grep -cP '^\d[^\t]*\t<\tlocal\t')
grep -qxF "replayed $from_controller messages of the controller" "$work/replay.log" ||
    fail "the replay played: $(tail -n 1 "$work/replay.log"), the log holds $from_controller"
grep -q 'time runs backwards' "$work/replay-errors.log" && fail "the replay found the times running backwards"
finish
