#!/usr/bin/env bash
# Under qt6ct's dark colour scheme and a 16-point desktop font: the machine
# keeps its own colours, while the window's own background, the serial
# settings, the traffic list and the menus turn dark and stay readable.
source "$(dirname "$0")/../lib.sh"

mkdir -p "$XDG_CONFIG_HOME/qt6ct"
cat >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
export QT_QPA_PLATFORMTHEME=qt6ct

# Brightness (0-255) of a colour RRGGBB.
brightness() { echo $(( (16#${1:0:2} * 299 + 16#${1:2:2} * 587 + 16#${1:4:2} * 114) / 1000 )); }
# The brightest and darkest brightness in a panel region (x y width height) of the last screenshot.
extremes() {
    convert "$work/shot.png" -crop "$3x$4+$1+$(($2 + top))" +repage -colorspace Gray -format '%[fx:int(255*maxima)] %[fx:int(255*minima)]' info: 2>/dev/null
}
# readable WHAT X Y W H: text in the region stands out from its background by half the scale at least.
readable() {
    local max min
    read -r max min <<<"$(extremes "$2" "$3" "$4" "$5")"
    if [ $((max - min)) -ge 128 ]; then ok "$1 is readable ($min to $max)"; else fail "$1: only $min to $max"; fi
}

start_program
xdotool windowactivate --sync "$win"
# The machine's own colours.
check_colour "backglass" 200 120 929292
check_colour "cabinet front" 60 250 424242
check_colour "button rail" 5 396 945200
check_light "the Reset button's face" 230 27
screenshot
[ -n "${MARQUELLE_KEEP_SHOTS:-}" ] && cp "$work/shot.png" "$MARQUELLE_KEEP_SHOTS/dark.png"
# The desk below the machine follows the desktop.
desk=$(colour_at 50 700)
[ "$(brightness "$desk")" -lt 96 ] && ok "the window's own background is dark (#$desk)" || fail "the window's own background is #$desk"
list=$(colour_at 200 700)
[ "$(brightness "$list")" -lt 96 ] && ok "the traffic list is dark (#$list)" || fail "the traffic list is #$list"
readable "the Baudrate label" 239 515 52 20
readable "the Stopbits popup" 403 493 60 20
readable "the Clear button" 20 542 60 20
readable "the traffic list's heading" 108 542 355 20
# The menu bar, above the panel, in the desktop's font.
menu=$(colour_at 250 -$((top / 2)))
[ "$(brightness "$menu")" -lt 96 ] && ok "the menu bar is dark (#$menu)" || fail "the menu bar is #$menu"
[ "$top" -gt 24 ] && ok "the menu bar is $top pixels high in the 16-point font" || fail "the menu bar is $top pixels high"
finish
