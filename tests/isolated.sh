#!/usr/bin/env bash
# Runs one test with a fresh, empty home and per-user folders, so that no test
# ever reads or writes the real ones. --x11 runs it on its own virtual X display.
set -u
x11=0
if [ "${1:-}" = "--x11" ]; then x11=1; shift; fi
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
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
    exit $?
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$@"
