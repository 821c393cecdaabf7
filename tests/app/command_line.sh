#!/usr/bin/env bash
# The built program from the command line, as a user types it: --help and
# --version answer without any display, a mistake ends the program with a
# message and exit code 1 before anything opens, and Qt's own options still
# reach Qt. Runs inside tests/isolated.sh with MARQUELLE naming the program.
set -u
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
out=$(mktemp -d)
program_pid=""
trap '[ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null; rm -rf "$out"' EXIT
# No display of any kind: a program that looked for one would abort.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

"$MARQUELLE" --help >"$out/help" 2>"$out/errors"
rc=$?
if [ $rc = 0 ] && grep -q -- '--traffic-max-rows <n>' "$out/help" && grep -q -- '--log <file>' "$out/help" &&
    grep -q '^  MARQUELLE_SERIAL_PORTS ' "$out/help" && grep -q '^  MARQUELLE_RESOURCES ' "$out/help"; then
    ok "--help lists the options and the environment"
else
    fail "--help: exit $rc, $(cat "$out/help" "$out/errors")"
fi

version=$("$MARQUELLE" --version 2>&1)
rc=$?
if [ $rc = 0 ] && [ "$version" = "marquelle $MARQUELLE_VERSION" ]; then
    ok "--version: $version"
else
    fail "--version: exit $rc, \"$version\", expected \"marquelle $MARQUELLE_VERSION\""
fi

# A mistake: exit code 1, the reason on standard error, nothing on standard
# output, and no attempt at a window (which would abort without a display).
for mistake in "--bogus" "--traffic-max-rows -3" "--traffic-max-rows" "--log" "traffic.log"; do
    # shellcheck disable=SC2086
    "$MARQUELLE" $mistake >"$out/stdout" 2>"$out/stderr"
    rc=$?
    if [ $rc = 1 ] && [ ! -s "$out/stdout" ] && grep -q '^marquelle: ' "$out/stderr" &&
        grep -q "^Try 'marquelle --help'" "$out/stderr"; then
        ok "\"$mistake\": $(head -n 1 "$out/stderr")"
    else
        fail "\"$mistake\": exit $rc, $(cat "$out/stdout" "$out/stderr")"
    fi
done

# Qt's own options among ours: the program only comes up without a display if
# Qt took "-platform offscreen", and only if none of the options was refused.
"$MARQUELLE" -platform offscreen -style fusion -reverse -qwindowtitle Panel --traffic-max-rows 10 \
    --log "$out/traffic.log" >"$out/run.log" 2>&1 &
program_pid=$!
for _ in $(seq 1 30); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    ok "the program runs with Qt's options and its own"
else
    wait "$program_pid"
    fail "the program ended at once (exit $?): $(cat "$out/run.log")"
fi

if [ "$fails" = 0 ]; then
    echo "PASS"
    exit 0
fi
echo "$fails check(s) failed"
exit 1
