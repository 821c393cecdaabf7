#!/usr/bin/env bash
# Runs one test with a fresh, empty home and per-user folders, so that no test
# ever reads or writes the real ones. --x11 runs it on its own virtual X display;
# --x11-openbox does too, with openbox managing the windows as a desktop would.
# --weston runs it in a Wayland session of its own: weston on a 7-inch output
# (800 x 480) with its desktop shell, shown on a virtual X display whose keyboard
# layout (MARQUELLE_TEST_KEYBOARD, "us" unless set) weston takes; keys typed
# there with xdotool reach the Wayland programs.
set -u
x11=0
openbox=0
weston=0
if [ "${1:-}" = "--x11" ]; then x11=1; shift; fi
if [ "${1:-}" = "--x11-openbox" ]; then x11=1; openbox=1; shift; fi
if [ "${1:-}" = "--weston" ]; then x11=1; weston=1; shift; fi
home=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
export MARQUELLE_TEST_HOME="$home"
if [ $x11 = 1 ]; then
    unset QT_QPA_PLATFORM
    export QT_QPA_PLATFORM=xcb
    # Xvfb takes a free display itself and names it once it accepts
    # connections: tests that start their servers one after the other never
    # meet one still going away on the display they picked. Without
    # -noreset the server resets whenever its last client leaves (a helper
    # that only set a property), and refuses whoever connects meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$home/display" 2>"$home/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
    for _ in $(seq 1 400); do
        grep -q '^[0-9]' "$home/display" 2>/dev/null && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    display=$(tr -dc 0-9 <"$home/display")
    if [ -z "$display" ]; then
        echo "Xvfb did not start:"; cat "$home/xvfb.log"
        exit 1
    fi
    export DISPLAY=":$display"
    if [ $weston = 1 ]; then
        setxkbmap -display "$DISPLAY" "${MARQUELLE_TEST_KEYBOARD:-us}"
        # Never blanked or locked, however long the test; --debug lets
        # weston-screenshooter take pictures.
        weston --backend=x11-backend.so --use-pixman --width=800 --height=480 --idle-time=0 --debug \
            --socket=marquelle-weston >"$home/weston.log" 2>&1 &
        compositor=$!
        for _ in $(seq 1 200); do
            [ -S "$XDG_RUNTIME_DIR/marquelle-weston" ] &&
                grep -q "launching '.*weston-desktop-shell'" "$home/weston.log" && break
            kill -0 "$compositor" 2>/dev/null || break
            sleep 0.05
        done
        if ! [ -S "$XDG_RUNTIME_DIR/marquelle-weston" ]; then
            echo "weston did not start:"; cat "$home/weston.log"
            exit 1
        fi
        export WAYLAND_DISPLAY=marquelle-weston
        export QT_QPA_PLATFORM=wayland
        "$@"
        rc=$?
        kill "$compositor" 2>/dev/null
        wait "$compositor" 2>/dev/null
        exit $rc
    fi
    if [ $openbox = 1 ]; then
        # The test starts once openbox manages the screen (it then reports
        # its desktops), and openbox ends with the test. On a busy machine
        # openbox now and then fails to open a display that has just come
        # up: it is started again.
        wm=""
        for _ in $(seq 1 200); do
            if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
                openbox --sm-disable >>"$HOME/openbox.log" 2>&1 &
                wm=$!
            fi
            xdotool get_num_desktops >/dev/null 2>&1 && break
            sleep 0.05
        done
        if ! xdotool get_num_desktops >/dev/null 2>&1; then
            echo "openbox did not come up:"; cat "$HOME/openbox.log"
            kill "$wm" 2>/dev/null
            exit 1
        fi
        "$@"
        rc=$?
        kill "$wm" 2>/dev/null
        wait "$wm" 2>/dev/null
        exit $rc
    fi
    "$@"
    exit $?
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$@"
