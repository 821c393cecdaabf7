#!/usr/bin/env bash
# Seen on screenshots: a hole that is down stands out from one that is up
# (contrast ratio at least 3:1, its caption still readable), and the serial
# popups and the traffic list show a ring while they hold the focus they got
# from the keyboard (Tab walks the panel section by section, the serial
# settings and the traffic last), and none when the mouse gave it.
source "$(dirname "$0")/../lib.sh"

# Contrast ratio of two colours RRGGBB, as the web accessibility guidelines reckon it.
contrast() {
    python3 - "$1" "$2" <<'PY'
import sys
def luminance(hex_):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
a, b = sorted((luminance(sys.argv[1]), luminance(sys.argv[2])), reverse=True)
print(f"{(a + 0.05) / (b + 0.05):.2f}")
PY
}
at_least() { python3 -c "import sys; sys.exit(0 if float('$1') >= float('$2') else 1)"; }
# The darkest colour in a panel region (x y width height) of the last screenshot.
darkest_in() {
    convert "$work/shot.png" -crop "$3x$4+$1+$(($2 + top))" +repage -depth 8 rgb:- 2>/dev/null | python3 -c "
import sys
data = sys.stdin.buffer.read()
pixels = [data[i:i + 3] for i in range(0, len(data) - 2, 3)]
darkest = min(pixels, key=lambda p: 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2])
print(darkest.hex().upper())"
}
check_contrast() { # what colour colour minimum
    local ratio
    ratio=$(contrast "$2" "$3")
    if at_least "$ratio" "$4"; then ok "$1: #$2 against #$3, $ratio:1"; else fail "$1: #$2 against #$3, $ratio:1, under $4:1"; fi
}

connect_local '{Controller}'
xdotool windowactivate --sync "$win"

# Hole 8 down, hole 9 up; their faces away from the captions.
peer_mark
click_hole 8
check_peer_received "hole 8" H
check_holes down 8
screenshot
down=$(colour_at $((hole_x[8] + 5)) $((hole_y[8] + 24)))
up=$(colour_at $((hole_x[9] + 5)) $((hole_y[9] + 24)))
check_contrast "a down hole's face against an up hole's" "$down" "$up" 3
caption=$(darkest_in $((hole_x[8] + 10)) $((hole_y[8] + 8)) 10 14)
check_contrast "the down hole's caption against its face" "$caption" "$down" 4.5

# The ring: two pixels just outside a widget's left edge.
ring_at() { # x y: the panel point just left of the widget's edge
    local inner outer
    inner=$(colour_at $(($1 - 1)) "$2")
    outer=$(colour_at $(($1 - 2)) "$2")
    [ "$inner" = "$outer" ] && at_least "$(contrast "$inner" EFEFEF)" 3
}
no_ring_at() { [ "$(colour_at $(($1 - 1)) "$2")" = EFEFEF ]; }
# A few fresh screenshots, not many: each costs a second on a busy machine.
shows_soon() {
    for _ in 1 2 3 4 5; do
        shows "$@" && return 0
        sleep 0.2
    done
    return 1
}
check_ring() { # what x y
    if shows_soon ring_at "$2" "$3"; then
        ok "$1 shows a ring (#$(colour_at $(($2 - 1)) "$3"))"
    else
        fail "$1 shows no ring: #$(colour_at $(($2 - 2)) "$3") #$(colour_at $(($2 - 1)) "$3") beside it"
    fi
}
check_no_ring() { # what x y
    if shows_soon no_ring_at "$2" "$3"; then ok "$1 shows no ring"; else fail "$1 shows a ring"; fi
}

# The traffic list: from an empty place of the backglass, Shift+Tab past "ASCII".
click_at 150 20
check_no_ring "the traffic list without the focus" 108 640
xdotool key shift+Tab shift+Tab
check_ring "the traffic list, focused from the keyboard" 108 640
# An empty place of the backglass, then a click into the list.
click_at 150 20
click_control 108 620 355 20
check_no_ring "the traffic list, focused by the mouse" 108 640
check_no_ring "the stop bits popup without the focus" 403 503

# The stop bits popup: from the list, Shift+Tab past "Clear".
xdotool key shift+Tab shift+Tab
check_ring "the stop bits popup, focused from the keyboard" 403 503
finish
