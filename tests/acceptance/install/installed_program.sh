#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the installed program finds its
# pictures (F1 shows the code overlay), and the desktop entry and icon are in
# their standard places.
prefix=$(mktemp -d)
cmake --install "$MARQUELLE_BUILD" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
export MARQUELLE="$prefix/bin/marquelle"
source "$(dirname "$0")/../lib.sh"

[ -f "$prefix/share/applications/marquelle.desktop" ] && ok "desktop entry installed" || fail "no desktop entry"
grep -q '^MimeType' "$prefix/share/applications/marquelle.desktop" && fail "the desktop entry declares document types"
[ -f "$prefix/share/icons/hicolor/scalable/apps/marquelle.svg" ] && ok "icon installed" || fail "no icon"
[ -f "$prefix/share/marquelle/resources/help/index.html" ] && ok "help page installed" || fail "no help page"

start_program
xdotool windowactivate --sync "$win"
xdotool key F1
if wait_until 3 shows label_is_yellow; then ok "the installed program shows the code overlay"; else fail "no overlay from the installed program: #$(colour_at 165 141)"; fi
rm -rf "$prefix"
finish
