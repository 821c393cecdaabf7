#!/usr/bin/env bash
# On screens shorter than the window (a 7-inch 800 x 480 screen, a 1024 x 600
# netbook) and on a 1366 x 768 laptop the window lies inside the screen with its
# title bar on it, at the first start and with a place saved on a bigger screen;
# the traffic list gives up rows first, and on the small screens the panel
# scrolls. On the 7-inch screen the code sheet, opened from the keyboard, lies
# inside the screen too, and Escape closes it.
source "$(dirname "$0")/../lib.sh"

# The window's frame as the window manager has it: left top right bottom
# (the content's place from xwininfo: xdotool counts the frame in twice).
frame_of() {
    local extents info x y w h
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)/\1 \2 \3 \4/p')
    info=$(xwininfo -id "$win")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    set -- $extents
    [ $# = 4 ] && [ -n "$x" ] || return 1
    echo "$((x - $1)) $((y - $3)) $((x + w + $2)) $((y + h + $4))"
}
# inside WIDTH HEIGHT: the whole frame, title bar included, lies on the screen.
inside() {
    local frame
    frame=$(frame_of) || return 1
    set -- $frame "$1" "$2"
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le "$5" ] && [ "$4" -le "$6" ]
}
check_inside() { # what width height
    if wait_until 5 inside "$2" "$3"; then ok "$1: the window lies inside the screen ($(frame_of))"; else fail "$1: the window's frame $(frame_of) leaves the $2 x $3 screen"; fi
}
client_height() { xdotool getwindowgeometry --shell "$win" | sed -n 's/^HEIGHT=//p'; }
keep_shot() { [ -n "${MARQUELLE_KEEP_SHOTS:-}" ] && import -window root "$MARQUELLE_KEEP_SHOTS/$1.png"; }
# The scroll bar covers the panel's right edge, which shows the backglass otherwise.
scrolls() { [ "$(colour_at 494 60)" != 929292 ]; }

# On the test's own big screen: where the menu bar ends, and a place saved low on the screen.
start_program
menu=$top
xdotool windowmove --sync "$win" 200 400
close_with_alt_f4
program_pid=""

for screen in 800x480 1024x600 1366x768; do
    width=${screen%x*}
    height=${screen#*x}
    use_screen "$screen"
    panel_top=$menu
    # The saved place first: 400 down on a screen of 600 would leave the window's lower part off the screen.
    start_program
    check_inside "$screen, the saved place" "$width" "$height"
    check_colour "$screen: the backglass" 200 120 929292
    keep_shot "saved-$screen"
    close_with_alt_f4
    program_pid=""
    # A first start.
    rm -f "$XDG_CONFIG_HOME/marquelle.pref"
    start_program
    check_inside "$screen, the first start" "$width" "$height"
    check_colour "$screen: the backglass" 200 120 929292
    keep_shot "first-$screen"
    if [ "$screen" = 800x480 ]; then
        if shows scrolls; then ok "800x480: the panel scrolls"; else fail "800x480: no scroll bar"; fi
        # Help > Show codesheet from the keyboard.
        xdotool windowactivate --sync "$win" key --delay 150 alt+h Down Return
        sheet_of() { xdotool search --all --pid "$program_pid" --onlyvisible --name "^Codesheet$" 2>/dev/null | head -n 1; }
        sheet=""
        wait_until 5 eval 'sheet=$(sheet_of); [ -n "$sheet" ]'
        if [ -z "$sheet" ]; then
            fail "800x480: the code sheet did not open"
        else
            main=$win
            win=$sheet
            check_inside "800x480, the code sheet" "$width" "$height"
            keep_shot "codesheet-$screen"
            # The keys in the sheet, as after a click into it.
            xdotool windowactivate --sync "$sheet" key Escape
            if wait_until 5 eval '[ -z "$(sheet_of)" ]'; then
                ok "800x480: Escape closed the code sheet"
            else
                fail "800x480: the code sheet is still open after Escape"
            fi
            win=$main
        fi
    elif [ "$screen" = 1024x600 ]; then
        if shows scrolls; then ok "1024x600: the panel scrolls"; else fail "1024x600: no scroll bar"; fi
        # Scrolled to its end: the traffic list and its buttons, none over another.
        xdotool mousemove --window "$win" 250 $((menu + 100)) click 5 click 5 click 5 click 5 click 5 click 5
        keep_shot "scrolled-$screen"
    else
        if shows scrolls; then fail "1366x768: the panel scrolls"; else ok "1366x768: the panel does not scroll"; fi
        # The traffic list gave up rows: the window is shorter than the whole panel, taller than its least height.
        [ "$(client_height)" -lt $((756 + menu)) ] && ok "1366x768: the list is shorter ($(client_height))" ||
            fail "1366x768: the window is $(client_height) high"
        check_colour "1366x768: the version label's place stays the window's background" 50 $(( $(client_height) - menu - 40 )) EFEFEF
    fi
    close_with_alt_f4
    program_pid=""
done
finish
