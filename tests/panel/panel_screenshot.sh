#!/usr/bin/env bash
# Starts the built program on the X display this test runs on, and checks a
# screenshot of its window: colours at known points of the panel.
set -u
program=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$program" >"$work/out.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 1 100); do
    win=$(xdotool search --pid "$pid" --onlyvisible --name '.' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.1
done
if [ -z "$win" ]; then
    echo "FAIL: the main window did not appear"; cat "$work/out.log"; exit 1
fi
shoot() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    import -window "$win" "$work/shot.png" 2>/dev/null
    # The panel fills the window below the menu bar, if there is one.
    top=$((HEIGHT - 756))
}

fails=0
check() { # what x y expected
    local got
    got=$(convert "$work/shot.png" -format "%[hex:p{$2,$(($3 + top))}]" info: 2>/dev/null | cut -c1-6)
    if [ "${got^^}" = "$4" ]; then
        echo "ok   $1 at $2,$3: #$got"
    else
        echo "FAIL $1 at $2,$3: expected #$4, got #$got"; fails=$((fails + 1))
    fi
}
check_all() {
    fails=0
    [ "$WIDTH" = 500 ] || { echo "FAIL: window width $WIDTH, expected 500"; fails=$((fails + 1)); }
    check "backglass" 200 120 929292
    check "cabinet front" 60 250 424242
    check "button rail" 5 396 945200
    check "blue player button" 144 458 0000FF
    check "red player button" 230 458 DD0000
    check "golden button" 429 415 F3BC00
    check "yellow lamp" 372 248 C9C980
    check "knob" 393 458 CCCCCC
    # Below the backglass the window's own light background shows.
    check "window background" 50 700 EFEFEF
}
# The first paint may come a little after the window is mapped: screenshots
# are taken again until the panel shows, for ten seconds at most.
for attempt in $(seq 1 50); do
    shoot
    check_all >"$work/checks.txt"
    [ "$fails" = 0 ] && break
    sleep 0.2
done
cat "$work/checks.txt"
title=$(xdotool getwindowname "$win")
echo "title: $title"
[ "$fails" = 0 ] && echo "PASS" || exit 1
