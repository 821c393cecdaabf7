#!/usr/bin/env bash
# marquelle-peer from the command line: every mistake in its options is said
# on standard error and ends it with its exit code, before anything is sent;
# a wait that runs out and a replay that gives up end with exit code 2, and a
# replay that gives up takes its file back from the shared folder.
# Usage: peer_command_line.sh MARQUELLE-PEER   (run through isolated.sh)
set -u
peer=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/peer-command-line.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
folder="${XDG_DATA_HOME:-$HOME/.local/share}/Hathergrove"

# expect STATUS TEXT ARGUMENT...: the exit status and a part of standard error.
expect() {
    local status=$1 text=$2
    shift 2
    "$peer" "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" = "$status" ] && grep -qF -- "$text" "$work/err"; then
        echo "ok: $* -> $got"
    else
        echo "FAIL: $* ended with $got (expected $status) and said: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
}

printf '# a session\n2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t71\tq\n' >"$work/game.log"
printf 'garbage\nmore garbage\n' >"$work/bad.log"

expect 1 "Unknown option 'bogus'" --bogus
expect 1 "--baud needs a positive number" --baud fast
expect 1 "--baud needs a positive number" --wait-limit -5
expect 1 "--token: " --token '\xZZ'
expect 1 "argument 1: " 'wait-for'
expect 1 "cannot read $work/missing.txt" --script "$work/missing.txt"
expect 2 "--speed needs a number, 0 or more" --replay "$work/game.log" --speed -1
expect 2 "--speed needs a number, 0 or more" --replay "$work/game.log" --speed fast
expect 2 "--side is controller or panel" --replay "$work/game.log" --side left
expect 2 "--replay takes no --script" --replay "$work/game.log" --script "$work/game.log"
expect 2 "cannot read $work/missing.log" --replay "$work/game.log" "$work/missing.log"
# Nothing in it could be played.
expect 2 "nothing could be played" --replay "$work/bad.log" --speed 0
grep -qF "$work/bad.log: line 1: 1 fields instead of 6; it is skipped" "$work/err" ||
    { echo "FAIL: the malformed line was not named: $(cat "$work/err")"; failures=$((failures + 1)); }
# No panel takes up what it waits for, or what it sent.
expect 2 "" --wait-limit 200 'wait-for Z'
expect 2 "messages not taken up by the panel within 300 ms" --replay "$work/game.log" --speed 0 --wait-limit 300
if [ -e "$folder/toQMX" ]; then
    echo "FAIL: the replay that gave up left $folder/toQMX behind"
    failures=$((failures + 1))
else
    echo "ok: the replay that gave up took its file back"
fi

[ $failures = 0 ] && echo "all checks passed" || echo "$failures checks failed"
exit $((failures > 0))
