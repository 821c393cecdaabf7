#!/usr/bin/env bash
# Keys are known by their place: on the US, French and German layouts the same
# physical keys play the same controls (on AZERTY the holes' first row is the
# unshifted "&", "é"...; on QWERTZ Y and Z have changed places), and the code
# overlay shows what the layout in use prints on each of them.
source "$(dirname "$0")/../lib.sh"

connect_local '{Controller}'
xdotool windowactivate --sync "$win"

press_key() { xdotool key --window "$win" "$@"; sleep 0.05; }
# The key caps of holes 1 and 16 on the overlay, as pixel signatures, in $caps.
overlay_caps() {
    press_key F1
    wait_until 3 shows label_is_yellow || fail "no overlay on the $1 layout"
    cp "$work/shot.png" "$work/overlay-$1.png"
    caps="$(region_signature 150 160 13 13) $(region_signature 150 281 13 13)"
    press_key F1
    check_colour "no overlay after the second F1 ($1)" 165 141 424242
}

# play LAYOUT KEYSYM...: the keys that the layout prints at the places of the
# US 1, Q, A, Z, Y and /: holes 1, 6, 11, 16, feature A and hole 25.
play() {
    local layout=$1
    shift
    setxkbmap "$layout" || { fail "setxkbmap $layout"; return; }
    # All holes up, so that every hole key sends its letter.
    peer_says q
    wait_until 5 peer_has q
    peer_mark
    press_key "$@"
    check_peer_received "the $layout layout" A F K P a '^' Y
}

play us 1 q a z y slash
overlay_caps us
us=$caps
play fr ampersand a q w y exclam
overlay_caps fr
fr=$caps
play de 1 q a y z minus
overlay_caps de
de=$caps
setxkbmap us

# Hole 1's cap: "1" on US and German keyboards, "&" on French ones; hole 16's:
# "Z" on US keyboards, "W" on French ones and "Y" on German ones.
[ "${us% *}" != "${fr% *}" ] && ok "hole 1's cap changes with the French layout" || fail "hole 1's cap is the same on US and French"
[ "${us% *}" = "${de% *}" ] && ok "hole 1's cap is the same on US and German" || fail "hole 1's cap differs between US and German"
[ "${us#* }" != "${de#* }" ] && ok "hole 16's cap changes with the German layout" || fail "hole 16's cap is the same on US and German"
[ "${us#* }" != "${fr#* }" ] && [ "${fr#* }" != "${de#* }" ] && ok "hole 16's cap changes with the French layout" ||
    fail "hole 16's cap on French is that of another layout"
# For a look: the overlays are kept beside the scenario's log while it runs.
[ -n "${MARQUELLE_KEEP_SHOTS:-}" ] && cp "$work"/overlay-*.png "$MARQUELLE_KEEP_SHOTS"/ 2>/dev/null
finish
