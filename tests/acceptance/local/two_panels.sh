#!/usr/bin/env bash
# The program started twice by the same user (a double click on the launcher
# is enough): the first owns the shared folder, the second leaves it alone and
# says so, and every line the controller writes is handled once, by the first.
# The second reaches the folder by another path (a symbolic link in its place)
# and runs with another runtime folder, as under su or sudo -u.
source "$(dirname "$0")/../lib.sh"

count=2000
mkdir -p "$exchange"
start_program --log "$work/first.log"
first_pid=$program_pid
first_win=$win
check_title "Ready for local communication"

mkdir -p "$work/elsewhere" "$work/runtime"
chmod 700 "$work/runtime"
ln -s "$exchange" "$work/elsewhere/Hathergrove"
XDG_DATA_HOME="$work/elsewhere" XDG_RUNTIME_DIR="$work/runtime" \
    "$MARQUELLE" --log "$work/second.log" >"$work/second.log.out" 2>&1 &
second_pid=$!
second_win=""
# The second panel's window: the visible one that is not the first's.
for _ in $(seq 1 100); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [ "$w" != "$first_win" ] && [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$second_pid" ] && second_win=$w
    done
    [ -n "$second_win" ] && break
    sleep 0.1
done
second_title() { xdotool getwindowname "$second_win" 2>/dev/null; }
second_says() { [ "$(second_title)" = "Another panel of this user has the local link" ]; }
if wait_until 10 second_says; then ok "the second panel says the first has the link"; else
    fail "the second panel's title is \"$(second_title)\""; fi
[ "$(head -n 1 "$exchange/fromQMX" | tr -d '\r')" = "?" ] && ok "the first panel's probe was left in fromQMX" ||
    fail "fromQMX holds \"$(head -c 40 "$exchange/fromQMX")\""

for i in $(seq 1 "$count"); do echo "L$i"; done >"$work/lines"
split -l 100 "$work/lines" "$work/part."
for part in "$work"/part.*; do
    while [ -e "$exchange/toQMX" ]; do sleep 0.01; done
    cp "$part" "$exchange/toQMX.part" && mv "$exchange/toQMX.part" "$exchange/toQMX"
done
wait_until 20 test ! -e "$exchange/toQMX" -a ! -e "$exchange/tmpToQMX" || fail "the lines were not all taken up"

kill -TERM "$second_pid" "$first_pid"
wait_until 5 program_gone || fail "the first panel still runs"
wait "$second_pid" "$first_pid" 2>/dev/null
program_pid=""
first=$(grep -cP '^\d[^\t]*\t<\tlocal\t\t[0-9A-F]*\tL\d+$' "$work/first.log")
second=$(grep -cP '\t<\tlocal\t' "$work/second.log" 2>/dev/null || true)
order=$(grep -P '\t<\tlocal\t\t[0-9A-F]*\tL\d+$' "$work/first.log" | cut -f 6 | diff -q - "$work/lines" >/dev/null && echo same)
if [ "$first" = "$count" ] && [ "${second:-0}" = 0 ] && [ "$order" = same ]; then
    ok "all $count lines handled once, in order, by the first panel"
else
    fail "the first panel handled $first lines (in order: ${order:-no}), the second ${second:-0}"
fi
finish
