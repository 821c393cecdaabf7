#!/usr/bin/env bash
# Logout, shutdown and `kill` send SIGTERM: the program closes as closing its
# window does (the disconnect notice, the preferences, the whole log, the
# messages not yet handled left in tmpToQMX), and the next start hands over
# only what was left, every message once.
source "$(dirname "$0")/../lib.sh"

log="$work/traffic.log"
count=1000000
mkdir -p "$exchange"
seq 1000000 $((1000000 + count - 1)) >"$work/lines"

start_program --log "$log"
check_title "Ready for local communication"
cp "$work/lines" "$exchange/toQMX.part" && mv "$exchange/toQMX.part" "$exchange/toQMX"
wait_until 10 test -e "$exchange/tmpToQMX" || fail "toQMX was not taken up"
sleep 0.3
started=$(date +%s%N)
kill -TERM "$program_pid"
if wait_until 5 program_gone; then
    took=$((($(date +%s%N) - started) / 1000000))
    [ "$took" -le 1500 ] && ok "SIGTERM closed the program in $took ms" || fail "SIGTERM took $took ms"
else
    fail "the program still runs 5 s after SIGTERM"
fi
wait "$program_pid" 2>/dev/null
program_pid=""

[ "$(tail -n 1 "$exchange/fromQMX" | tr -d '\r')" = '\' ] && ok "the disconnect notice was written" ||
    fail "fromQMX ends with \"$(tail -n 1 "$exchange/fromQMX")\", not the disconnect notice"
[ -s "$XDG_CONFIG_HOME/marquelle.pref" ] && ok "the preferences were written" || fail "no preferences file"
grep -qP '^\d[^\t]*\t>\tlocal\tauto\t5C\t\\\\$' "$log" && ok "the log has the closing notice" ||
    fail "the log has no closing notice"
if [ -s "$exchange/tmpToQMX" ]; then
    ok "$(wc -l <"$exchange/tmpToQMX") messages left in tmpToQMX"
else
    fail "nothing was left in tmpToQMX (the file was handled too fast to test the closing)"
fi

# The next start takes up the rest; every message is handed over once.
start_program --log "$log"
wait_until 60 test ! -e "$exchange/tmpToQMX" || fail "the rest was not taken up"
kill -TERM "$program_pid"
wait_until 5 program_gone || fail "the program still runs 5 s after SIGTERM"
wait "$program_pid" 2>/dev/null
program_pid=""
received=$(grep -P '^\d[^\t]*\t<\tlocal\t' "$log" | cut -f 6)
doubled=$(printf '%s\n' "$received" | sort | uniq -d | wc -l)
if [ "$(printf '%s\n' "$received" | sort -u)" = "$(sort "$work/lines")" ] && [ "$doubled" = 0 ]; then
    ok "all $count messages handed over once across the two runs"
else
    fail "$(printf '%s\n' "$received" | sort -u | wc -l) of $count messages handed over, $doubled twice"
fi

# A signal while the opening asks a question (Shift held at the start: "OK to
# start with new, default Preferences?") ends the question and the program.
xdotool keydown shift
"$MARQUELLE" >"$work/question.log" 2>&1 &
program_pid=$!
asked=""
for _ in $(seq 1 100); do
    asked=$(xdotool search --pid "$program_pid" --onlyvisible --name '.' 2>/dev/null | head -n 1)
    [ -n "$asked" ] && break
    program_gone && break
    sleep 0.1
done
xdotool keyup shift
[ -n "$asked" ] && ok "the opening asks about default preferences" || fail "no question at the opening"
kill -TERM "$program_pid"
if wait_until 5 program_gone; then
    ok "SIGTERM during the opening's question ended the program"
else
    fail "the program still runs 5 s after SIGTERM during the opening's question"
fi
wait "$program_pid" 2>/dev/null
program_pid=""
finish
