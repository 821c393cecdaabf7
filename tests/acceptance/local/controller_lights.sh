#!/usr/bin/env bash
# The controller resets the panel, lights and darkens the roll-over lamps and
# sets the balls count; the reset and the lamp messages are echoed back. Each step changes both lamps, so that
# a screenshot from before the step cannot pass its check.
source "$(dirname "$0")/../lib.sh"

connect_local '{Controller}'

peer_mark
peer_says q 7 5
check_peer_received "reset and lamps on" q 7 5
check_colour "yellow lamp lit" 372 248 FFE400
check_colour "red lamp lit" 450 248 FF0000

peer_mark
peer_says 6 4
check_peer_received "lamps off" 6 4
check_colour "yellow lamp dark" 372 248 808000
check_colour "red lamp dark" 450 248 800000

peer_mark
peer_says 7 5
check_peer_received "lamps on again" 7 5
check_colour "yellow lamp lit again" 372 248 FFE400
check_colour "red lamp lit again" 450 248 FF0000

peer_mark
peer_says q
check_peer_received "reset" q
check_colour "yellow lamp dark after reset" 372 248 808000
check_colour "red lamp dark after reset" 450 248 800000

# The balls count shows "0" after the reset. A balls byte, written raw into
# "toQMX", shows the digit of its low seven bits: 0xB3 shows something else,
# 0xB0 the same "0" as the reset, and 0xB3 again the same as the first time.
screenshot
zero=$(region_signature 463 158 37 20)
peer_says '\xB3'
if wait_until 3 shows region_is_not 463 158 37 20 "$zero"; then ok "0xB3 changed the count"; else fail "0xB3 did not change the count"; fi
three=$(region_signature 463 158 37 20)
peer_says '\xB0'
if wait_until 3 shows region_is 463 158 37 20 "$zero"; then ok "0xB0 shows 0"; else fail "0xB0 does not show what the reset showed"; fi
peer_says '\xB3'
if wait_until 3 shows region_is 463 158 37 20 "$three"; then ok "0xB3 shows 3 again"; else fail "0xB3 showed something else the second time"; fi
finish
