#!/usr/bin/env bash
# Makes the README's screenshot of the panel: the built program on a virtual X
# display, connected to marquelle-peer playing a controller that lit both
# roll-over lamps and reported two balls.
# Usage: tools/screenshot.sh [output.png]   (after ./run.sh or ./test.sh has built it)
set -eu
cd "$(dirname "$0")/.."
out=${1:-docs/panel.png}
mkdir -p "$(dirname "$out")"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_DATA_HOME/Hathergrove"
xvfb-run -a -s "-screen 0 1024x900x24" bash -c '
    ./build/marquelle >/dev/null 2>&1 & program=$!
    win=""
    for _ in $(seq 1 100); do
        win=$(xdotool search --pid "$program" --onlyvisible --name . 2>/dev/null | head -n 1) && [ -n "$win" ] && break
        sleep 0.1
    done
    ./build/marquelle-peer --token "{PalmSprings}" 7 5 "\xB2" "sleep 500" exit >/dev/null
    eval "$(xdotool getwindowgeometry --shell "$win")"
    top=$((HEIGHT - 756))
    for hole in "140 144" "219 184" "258 265"; do
        set -- $hole
        xdotool mousemove --window "$win" $(($1 + 15)) $(($2 + 15 + top)) click 1
    done
    sleep 0.5
    import -window "$win" "$0"
    kill "$program"
' "$out"
echo "Wrote $out"
