#!/usr/bin/env bash
# Helpers of the acceptance scenarios. A scenario runs inside tests/isolated.sh
# --x11-openbox (a fresh home, Xvfb, openbox) with MARQUELLE and MARQUELLE_PEER
# naming the built programs, and drives the program only from outside: the
# mouse and keys through xdotool, the controller through marquelle-peer.
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-acceptance.XXXXXX")
exchange="$XDG_DATA_HOME/Hathergrove"
program_pid=""
peer_pid=""
socat_pid=""
other_pid=""
win=""
top=0
fails=0

cleanup() {
    [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
    exec 3>&-
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
    [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null
    # shellcheck disable=SC2086
    [ -n "$screen_pids" ] && kill $screen_pids 2>/dev/null
    wait 2>/dev/null
    if [ "$fails" != 0 ]; then
        for log in "$work"/*.log; do
            [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# The scenario's result: its exit status.
finish() {
    if [ "$fails" = 0 ]; then
        echo "PASS"
        exit 0
    fi
    echo "$fails check(s) failed"
    exit 1
}

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Starts the program as a user would, with the arguments given, and finds its
# window and the panel's origin in it (below the menu bar, if the window has one).
start_program() {
    "$MARQUELLE" "$@" >"$work/program.log" 2>&1 &
    program_pid=$!
    win=""
    for _ in $(seq 1 100); do
        if program_gone; then
            fail "the program ended before its window appeared"
            finish
        fi
        win=$(xdotool search --pid "$program_pid" --onlyvisible --name '.' 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        fail "the main window did not appear"
        finish
    fi
    measure
}

# The panel's origin in the window, measured again before each click and
# screenshot: the menu bar may come a little after the window. A window
# shorter than the panel (a small screen) gives it in panel_top instead.
panel_top=""
measure() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$win")"
    top=${panel_top:-$((HEIGHT - 756))}
}

# use_screen WIDTHxHEIGHT: from here on the scenario runs on an X display of
# its own with a screen of that size, openbox managing its windows.
screen_pids=""
use_screen() {
    local fd_file="$work/display-$1"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$fd_file" 2>>"$work/xvfb.log" &
    screen_pids="$screen_pids $!"
    wait_until 10 test -s "$fd_file" || { fail "no X display of $1"; finish; }
    export DISPLAY=":$(head -n 1 "$fd_file")"
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    screen_pids="$screen_pids $!"
    wait_until 10 xdotool get_num_desktops >/dev/null 2>&1 || { fail "openbox did not come up on $1"; finish; }
}

program_gone() { ! kill -0 "$program_pid" 2>/dev/null; }

# start_peer ARGUMENTS...: the controller, printing what the panel sends into
# peer.log; peer_says gives it further steps while it runs.
start_peer() {
    mkfifo "$work/peer.in"
    "$MARQUELLE_PEER" --interactive "$@" <"$work/peer.in" >"$work/peer.log" 2>"$work/peer-errors.log" &
    peer_pid=$!
    exec 3>"$work/peer.in"
}
peer_says() { printf '%s\n' "$@" >&3; }

# The messages the peer has received since the last peer_mark, one per line,
# without their times (as printed: a backslash shows as \\).
peer_seen=0
peer_mark() { peer_seen=$(wc -l <"$work/peer.log"); }
peer_received() { tail -n +$((peer_seen + 1)) "$work/peer.log" | cut -d ' ' -f 2-; }
peer_has() { peer_received | grep -qxF -- "$1"; }
# peer_received_is MESSAGE...: exactly these messages since the mark, in order.
peer_received_is() { [ "$(peer_received)" = "$(printf '%s\n' "$@")" ]; }
check_peer_received() {
    local what=$1
    shift
    if wait_until 10 peer_received_is "$@"; then
        ok "$what: the peer received $*"
    else
        fail "$what: the peer received $(peer_received | tr '\n' ' '), expected $*"
    fi
}

title() { xdotool getwindowname "$win" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }

check_title() {
    if wait_until 10 title_is "$1"; then ok "title \"$1\""; else fail "title \"$(title)\", expected \"$1\""; fi
}

# Mouse at panel coordinates, with the real button: press, move, release.
press_at() {
    measure
    xdotool mousemove --window "$win" "$1" $(($2 + top)) mousedown 1
    sleep 0.05
}
release() { xdotool mouseup 1; sleep 0.05; }
drag_to() { xdotool mousemove --window "$win" "$1" $(($2 + top)); sleep 0.05; }
click_at() { press_at "$1" "$2"; release; }
# click_control X Y WIDTH HEIGHT: the middle of a control of the layout.
click_control() { click_at $(($1 + $3 / 2)) $(($2 + $4 / 2)); }

# Screenshots are taken afresh until the panel shows what is expected, or
# until a few seconds have passed: a repaint may come a little after the
# message or click that caused it.
screenshot() {
    measure
    import -window "$win" "$work/shot.png"
}
# Colour at panel coordinates in the last screenshot, as RRGGBB.
colour_at() {
    convert "$work/shot.png" -format "%[hex:p{$1,$(($2 + top))}]" info: 2>/dev/null | cut -c1-6 | tr a-f A-F
}
# Grey level (0-255) of the red channel at panel coordinates.
level_at() { printf '%d' "0x$(colour_at "$1" "$2" | cut -c1-2)"; }
# shows COMMAND...: a fresh screenshot, then COMMAND on it.
shows() { screenshot && "$@"; }
colour_is() { [ "$(colour_at "$1" "$2")" = "$3" ]; }
check_colour() { # what x y expected
    if wait_until 3 shows colour_is "$2" "$3" "$4"; then
        ok "$1 at $2,$3 is #$4"
    else
        fail "$1 at $2,$3 is #$(colour_at "$2" "$3"), expected #$4"
    fi
}
# A signature of the pixels of a panel region (x y width height) in the last screenshot.
region_signature() {
    convert "$work/shot.png" -crop "$3x$4+$1+$(($2 + top))" +repage -format '%#' info: 2>/dev/null
}
region_is() { [ "$(region_signature "$1" "$2" "$3" "$4")" = "$5" ]; }
region_is_not() { ! region_is "$@"; }
# A control face, not the backglass behind it (#929292).
is_light() { [ "$(level_at "$1" "$2")" -ge 208 ]; }
check_light() { # what x y
    if wait_until 3 shows is_light "$2" "$3"; then ok "$1 is shown"; else fail "$1 is not shown"; fi
}

# The hole buttons' places in the layout, index 1 to 25.
hole_x=(0 140 179 219 258 298 141 180 220 259 299 140 179 219 258 298 140 179 219 258 298 140 179 219 258 298)
hole_y=(0 144 144 144 144 144 184 184 184 184 184 225 225 225 225 225 265 265 265 265 265 306 306 306 306 306)
click_hole() { click_control "${hole_x[$1]}" "${hole_y[$1]}" 30 30; }
# A hole that is down shows a darker face than one that is up (#F1F1F1 near
# its lower edge); read from the last screenshot.
hole_is_down() { [ "$(level_at $((hole_x[$1] + 6)) $((hole_y[$1] + 21)))" -lt 230 ]; }
holes_are() { # down|up HOLE...
    local want=$1 hole
    shift
    for hole in "$@"; do
        if hole_is_down "$hole"; then [ "$want" = down ] || return 1; else [ "$want" = up ] || return 1; fi
    done
}
check_holes() { # down|up HOLE...
    if wait_until 3 shows holes_are "$@"; then
        ok "holes ${*:2} are $1"
    else
        local hole state
        for hole in "${@:2}"; do
            if hole_is_down "$hole"; then state=down; else state=up; fi
            [ "$state" = "$1" ] || fail "hole $hole is $state, expected $1"
        done
    fi
}

# The panel against marquelle-peer playing the controller TOKEN on the shared
# folder, once the handshake is done.
connect_local() {
    start_peer --token "$1"
    start_program
    check_title "Connected to $1 locally"
    wait_until 5 peer_has "?" || fail "no probe reached the peer"
}

# The user closes the window with alt+F4, through the window manager.
close_with_alt_f4() {
    xdotool windowactivate --sync "$win"
    xdotool key alt+F4
    if wait_until 5 program_gone; then ok "alt+F4 ended the program"; else fail "the program still runs after alt+F4"; fi
}

# The code overlay's yellow label of hole 1's command is on screen; the picture
# is a JPEG, so its colours are near, not exact.
label_is_yellow() {
    local rgb
    rgb=$(colour_at 165 141)
    [ $((16#${rgb:0:2})) -ge 224 ] && [ $((16#${rgb:2:2})) -ge 208 ] && [ $((16#${rgb:4:2})) -le 144 ]
}

# A serial line made of a socat pseudo-terminal pair: the panel's end is
# offered to the program through MARQUELLE_SERIAL_PORTS, the controller's end
# is for marquelle-peer --serial.
start_serial_pair() {
    panel_end="$work/panel-end"
    controller_end="$work/controller-end"
    socat pty,raw,echo=0,link="$panel_end" pty,raw,echo=0,link="$controller_end" 2>"$work/socat.log" &
    socat_pid=$!
    if ! wait_until 5 test -e "$panel_end" -a -e "$controller_end"; then
        fail "socat made no pseudo-terminal pair"
        finish
    fi
    export MARQUELLE_SERIAL_PORTS="$panel_end"
}

# The program's windows on the screen: the main window, and a popup's list while one is open.
program_windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
popup_is_open() { [ "$(program_windows)" -gt "$1" ]; }
popup_is_closed() { [ "$(program_windows)" -le "$1" ]; }
# open_popup X Y WIDTH HEIGHT: a click on a popup of the layout, and its list
# on the screen before any key is typed (a key typed before the list is up
# would go to the panel).
open_popup() {
    local before
    before=$(program_windows)
    click_control "$@"
    if ! wait_until 10 popup_is_open "$before"; then
        fail "the popup at $1,$2 did not open"
        finish
    fi
}
# choose_in_popup KEY...: keys for the open popup's list; it has closed when they are done.
choose_in_popup() {
    local open
    open=$(program_windows)
    xdotool key "$@"
    wait_until 10 popup_is_closed $((open - 1)) || fail "the popup did not close after $*"
}

# The user sets the parity to "None" (a pseudo-terminal refuses "Even"), waits
# until the port list is enabled (it is built at the first watchdog tick, 3 s
# after the start) and chooses the pair's end, the last row, with the mouse
# and keys.
choose_serial_port() {
    screenshot
    local disabled
    disabled=$(region_signature 108 493 114 20)
    open_popup 331 495 60 20
    choose_in_popup Home Down Down Return # Even, Mark, None
    if ! wait_until 10 shows region_is_not 108 493 114 20 "$disabled"; then
        fail "the serial port list was not enabled"
        finish
    fi
    open_popup 108 493 114 20
    choose_in_popup End Return
}

# Another program takes the focus: xeyes, focused directly, since it asks for
# no keyboard input and openbox would not activate it.
focus_other_program() {
    xeyes >/dev/null 2>&1 &
    other_pid=$!
    local other
    other=$(xdotool search --sync --class xeyes | head -n 1)
    xdotool windowfocus --sync "$other"
}
