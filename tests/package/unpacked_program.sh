#!/usr/bin/env bash
# The program unpacked from the package (dpkg-deb -x), started on a real X
# server: it finds its pictures in the package's data folder (F1 shows the
# code overlay) and nowhere else.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
unset MARQUELLE_RESOURCES
export MARQUELLE="$usr/bin/marquelle"

start_program
ok "the unpacked program shows its window"
xdotool windowactivate --sync "$win"
xdotool key F1
if wait_until 3 shows label_is_yellow; then
    ok "F1 shows the code overlay from the package's pictures"
else
    fail "no overlay from the unpacked program: #$(colour_at 165 141)"
fi
finish
