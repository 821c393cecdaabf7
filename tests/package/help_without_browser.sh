#!/usr/bin/env bash
# Help > Help on a desktop that has xdg-utils and no web browser: xdg-open
# takes the guide, fails ("no method available", exit code 3) and says so only
# on standard error; the unpacked program then opens the guide in a window of
# its own, on a real X server with a window manager.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
unset MARQUELLE_RESOURCES
export MARQUELLE="$usr/bin/marquelle"
guide="$usr/share/marquelle/resources/help/index.html"

if ! command -v xdg-open >/dev/null; then
    fail "no xdg-open (tools/install-deps.sh installs xdg-utils)"
    finish
fi
xdg-open "$guide" >"$work/xdg-open.log" 2>&1
rc=$?
if [ $rc = 0 ]; then
    echo "skipped: xdg-open shows the guide here (a browser is installed)"
    exit 77
fi
if [ $rc = 3 ] && grep -q 'no method available' "$work/xdg-open.log"; then
    ok "xdg-open without a browser: exit 3, $(tail -n 1 "$work/xdg-open.log")"
else
    fail "xdg-open: exit $rc, $(cat "$work/xdg-open.log")"
fi

start_program
xdotool windowactivate --sync "$win"
# Help > Help by the keyboard: Alt to the menu bar, over File and Edit to
# Help, open it, and take its first item.
xdotool key --delay 150 alt Right Right Down Return

guide_window() { xdotool search --all --pid "$program_pid" --onlyvisible --name '^Marquelle user guide$' 2>/dev/null; }
if wait_until 10 guide_window >/dev/null; then
    ok "the guide opens in the program's own window"
else
    fail "no guide window; the program's windows: $(xdotool search --pid "$program_pid" --name . getwindowname %@ 2>&1 | tr '\n' ';')"
fi
# The program asked xdg-open first: its complaint is on the program's standard error.
grep -q 'no method available' "$work/program.log" && ok "after xdg-open had failed" ||
    fail "xdg-open was not asked: $(cat "$work/program.log")"
finish
