#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the installed program finds its
# pictures (F1 shows the code overlay), and the desktop entry, icons, AppStream
# metadata and man pages are in their standard places.
prefix=$(mktemp -d)
cmake --install "$MARQUELLE_BUILD" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
export MARQUELLE="$prefix/bin/marquelle"
source "$(dirname "$0")/../lib.sh"

id=$MARQUELLE_DESKTOP_ID
[ -f "$prefix/share/applications/$id.desktop" ] && ok "desktop entry installed" || fail "no desktop entry"
grep -q '^MimeType' "$prefix/share/applications/$id.desktop" && fail "the desktop entry declares document types"
for icon in scalable/apps/$id.svg 48x48/apps/$id.png 128x128/apps/$id.png 256x256/apps/$id.png; do
    [ -f "$prefix/share/icons/hicolor/$icon" ] && ok "icon $icon installed" || fail "no icon $icon"
done
[ -f "$prefix/share/metainfo/$id.metainfo.xml" ] && ok "AppStream metadata installed" || fail "no AppStream metadata"
[ -f "$prefix/share/man/man1/marquelle.1.gz" ] && ok "man page installed" || fail "no man page"
[ -f "$prefix/share/marquelle/resources/help/index.html" ] && ok "help page installed" || fail "no help page"

start_program
xdotool windowactivate --sync "$win"
xdotool key F1
if wait_until 3 shows label_is_yellow; then ok "the installed program shows the code overlay"; else fail "no overlay from the installed program: #$(colour_at 165 141)"; fi
rm -rf "$prefix"
finish
