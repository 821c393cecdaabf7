#!/usr/bin/env bash
# README's session with marquelle-peer over the local link: the messages it
# tells the user to type, taken from README itself, are accepted by the tool
# and do what README says, the last one being the disconnect notice.
source "$(dirname "$0")/../lib.sh"

readme="$(dirname "$0")/../../../README.md"
# The sentence "then type messages line by line: `q` (reset), `7` and `5` ...":
# each message is a backticked text followed by its meaning in brackets or by "and".
sentence=$(tr '\n' ' ' <"$readme" | sed -n 's/.*then type messages line by line:\(.*\)Everything the panel sends.*/\1/p')
mapfile -t messages < <(grep -oP '`[^`]+`(?= \(| and )' <<<"$sentence" | sed 's/^`//; s/`$//')
disconnect=$(grep -oP '`[^`]+`(?= \([^)]*disconnect)' <<<"$sentence" | sed 's/^`//; s/`$//')
if [ ${#messages[@]} -lt 4 ] || [ -z "$disconnect" ]; then
    fail "README's session has no messages or no disconnect: ${messages[*]}"
    finish
fi
ok "README's messages: ${messages[*]}"

connect_local '{PalmSprings}'
for message in "${messages[@]}"; do
    [ "$message" = "$disconnect" ] && continue
    peer_says "$message"
done
check_colour "yellow lamp lit" 372 248 FFE400
check_colour "red lamp lit" 450 248 FF0000
peer_says "$disconnect"
# The peer's name is in the title unless the serial watchdog's first rebuild
# of the port list (3 s after the start, on a machine with a serial port)
# has forgotten it meanwhile.
title_says_closed() { [[ "$(title)" == "Connection with "*" closed" ]]; }
if wait_until 10 title_says_closed; then ok "title \"$(title)\""; else fail "title \"$(title)\", expected the connection closed"; fi
if [ -s "$work/peer-errors.log" ]; then
    fail "marquelle-peer refused a message of README's: $(cat "$work/peer-errors.log")"
else
    ok "marquelle-peer took every message"
fi
finish
