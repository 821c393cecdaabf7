#!/usr/bin/env bash
# The package's control data, its files and their places, the desktop entry,
# the AppStream metadata and the man pages, checked in the unpacked package.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
id=$MARQUELLE_DESKTOP_ID

# Control data: the Debian-ordered version, a maintainer, a description, and
# dependencies found in the binaries (Qt's libraries among them).
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = marquelle ] && ok "package marquelle" || fail "package name $(field Package)"
[ "$(field Version)" = "$MARQUELLE_DEBIAN_VERSION" ] && ok "version $(field Version)" || fail "version $(field Version)"
[ "$(field Architecture)" = "$arch" ] && ok "architecture $arch" || fail "architecture $(field Architecture)"
[ -n "$(field Maintainer)" ] && ok "maintainer $(field Maintainer)" || fail "no maintainer"
[ "$(field Description | wc -l)" -gt 2 ] && ok "description: $(field Description | head -n 1)" ||
    fail "no long description"
case "$(field Depends)" in
*libqt6widgets6*libc6* | *libc6*libqt6widgets6*) ok "dependencies from the binaries: $(field Depends)" ;;
*) fail "dependencies: $(field Depends)" ;;
esac
# On Wayland, Qt without its Wayland plugin falls back to XWayland with a warning.
[ "$(field Recommends)" = qt6-wayland ] && ok "recommends qt6-wayland" || fail "recommends: $(field Recommends)"
# The same synopsis, section and priority as the source package's.
control="$MARQUELLE_SOURCE/debian/control"
for name in Section Priority; do
    [ "$(field $name)" = "$(sed -n "s/^$name: //p" "$control")" ] && ok "$name $(field $name), as debian/control" ||
        fail "$name $(field $name), debian/control: $(sed -n "s/^$name: //p" "$control")"
done
[ "$(field Description | head -n 1)" = "$(sed -n 's/^Description: //p' "$control")" ] &&
    ok "the synopsis of debian/control" || fail "synopsis: $(field Description | head -n 1)"
# Compressed as dpkg-deb compresses.
members=$(ar t "$deb" | tr '\n' ' ')
case "$members" in
*data.tar.xz*) ok "members: $members" ;;
*) fail "not compressed with xz: $members" ;;
esac

# The README's installation command names this package.
readme_line="sudo apt install ./build-package/marquelle_${MARQUELLE_DEBIAN_VERSION}_amd64.deb"
grep -qF "$readme_line" "$MARQUELLE_SOURCE/README.md" && ok "the README installs this version" ||
    fail "the README does not say: $readme_line"

# The files, in their places, and nothing outside /usr.
missing=0
for file in bin/marquelle bin/marquelle-peer \
    share/marquelle/resources/closeWindow.png \
    share/marquelle/resources/help/index.html \
    share/marquelle/resources/scenarios/careful.json share/marquelle/resources/scenarios/rough.json \
    share/marquelle/resources/scenarios/soak.json \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    share/doc/marquelle/copyright share/doc/marquelle/changelog.gz share/doc/marquelle/traffic-log.md.gz \
    share/man/man1/marquelle.1.gz share/man/man1/marquelle-peer.1.gz; do
    [ -f "$usr/$file" ] || { fail "missing /usr/$file"; missing=$((missing + 1)); }
done
[ "$missing" = 0 ] && ok "the files are in their places"
[ "$(ls "$root")" = usr ] && ok "everything under /usr" || fail "outside /usr: $(ls "$root")"
for size in 48 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    if file "$png" | grep -q "PNG image data, $size x $size"; then
        ok "icon ${size}x${size}"
    else
        fail "icon ${size}x${size}: $(file "$png")"
    fi
done
for program in marquelle marquelle-peer; do
    description=$(file "$usr/bin/$program")
    case "$description" in
    *"ELF"*", stripped"*) ok "$program is stripped" ;;
    *) fail "$program: $description" ;;
    esac
done
zcat "$usr/share/doc/marquelle/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[ "$changelog_version" = "$MARQUELLE_DEBIAN_VERSION" ] && ok "changelog of $changelog_version" ||
    fail "changelog: $changelog_version"
# The package's changelog is the source package's, signed by the maintainer
# named by the build (debian/control's unless the build names another).
if diff <(grep -v '^ -- ' "$work/changelog") <(grep -v '^ -- ' "$MARQUELLE_SOURCE/debian/changelog") >"$work/changelog.diff"; then
    ok "the changelog is debian/changelog ($(grep -c '^marquelle (' "$work/changelog") entries)"
else
    fail "the changelog differs from debian/changelog: $(cat "$work/changelog.diff")"
fi
[ "$(grep '^ -- ' "$work/changelog" | sed 's/^ -- \(.*>\).*/\1/' | sort -u)" = "$(field Maintainer)" ] &&
    ok "the changelog is signed by the package's maintainer" ||
    fail "the changelog is signed by $(grep '^ -- ' "$work/changelog" | head -n 1), the maintainer is $(field Maintainer)"
cmp -s <(zcat "$usr/share/doc/marquelle/traffic-log.md.gz") "$MARQUELLE_SOURCE/docs/traffic-log.md" &&
    ok "the traffic log's description" || fail "traffic-log.md.gz is not docs/traffic-log.md"

# The desktop entry: valid, named by the desktop id, its icon and program present.
desktop="$usr/share/applications/$id.desktop"
if desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 && [ ! -s "$work/desktop.log" ]; then
    ok "desktop-file-validate"
else
    fail "desktop-file-validate: $(cat "$work/desktop.log")"
fi
grep -qx "Icon=$id" "$desktop" && ok "the entry's icon is $id" || fail "the entry's icon: $(grep '^Icon=' "$desktop")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$usr/bin/${exec_line%% *}" ] && ok "the entry starts /usr/bin/$exec_line" || fail "Exec=$exec_line"

# The AppStream metadata: valid without the network, with this release and the desktop id.
metainfo="$usr/share/metainfo/$id.metainfo.xml"
if appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1; then
    ok "appstreamcli validate: $(tail -n 1 "$work/appstream.log")"
else
    fail "appstreamcli validate"
fi
grep -q "<release version=\"$MARQUELLE_DEBIAN_VERSION\" date=\"$MARQUELLE_RELEASE_DATE\"" "$metainfo" &&
    ok "release $MARQUELLE_DEBIAN_VERSION of $MARQUELLE_RELEASE_DATE" || fail "release: $(grep '<release' "$metainfo")"
# Every release of the changelog, in the same order, with its changes.
releases=$(grep -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2 | tr '\n' ' ')
entries=$(dpkg-parsechangelog -l "$work/changelog" --all -S Version | tr '\n' ' ')
[ "$releases" = "$entries" ] && ok "AppStream releases: $releases" ||
    fail "AppStream releases $releases, changelog entries $entries"
changes=$(grep -c '<li>' "$metainfo")
items=$(grep -c '^  \* ' "$work/changelog")
[ "$changes" = "$items" ] && ok "AppStream lists the $items changes" ||
    fail "AppStream lists $changes changes, the changelog $items"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" && ok "launchable $id.desktop" ||
    fail "launchable: $(grep '<launchable' "$metainfo")"

# The unpacked program answers --version without a display.
version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$usr/bin/marquelle" --version 2>&1)
[ "$version" = "marquelle $MARQUELLE_VERSION" ] && ok "--version: $version" || fail "--version: $version"

# The man pages render, and say what --help says: every option and variable
# with its explanation, word for word.
# help_entries FILE: "name<TAB>explanation" for each entry of the Options and
# Environment lists of a --help text, the wrapped lines joined.
help_entries() {
    awk '
        /^(Options|Environment):$/ { list = 1; next }
        /^$/ { list = 0 }
        list && /^  [^ ]/ {
            if (entry != "") print entry
            line = substr($0, 3)
            split(line, parts, /  +/)
            entry = parts[1] "\t" substr(line, index(line, parts[2]))
            next
        }
        list && /^   / { sub(/^ +/, ""); entry = entry " " $0; next }
        END { if (entry != "") print entry }
    ' "$1"
}
squeeze() { tr -s ' \t\n' '   '; }
for program in marquelle marquelle-peer; do
    page="$usr/share/man/man1/$program.1.gz"
    LC_ALL=C MANWIDTH=200 man --no-hyphenation --no-justification -l "$page" 2>"$work/man-errors.log" |
        col -bx | squeeze >"$work/$program.man"
    if grep -q "NAME $program - " "$work/$program.man" && [ ! -s "$work/man-errors.log" ]; then
        ok "man -l renders $program(1)"
    else
        fail "man -l $program(1): $(cat "$work/man-errors.log")"
    fi
    env -u DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$program" --help >"$work/$program.help" 2>&1
    entries=0
    missing=0
    while IFS=$'\t' read -r name explanation; do
        entries=$((entries + 1))
        if ! grep -qF -- "$name $explanation" "$work/$program.man"; then
            fail "$program(1) does not say: $name $explanation"
            missing=$((missing + 1))
        fi
    done < <(help_entries "$work/$program.help")
    if [ "$entries" -lt 4 ]; then
        fail "only $entries entries read from $program --help"
    elif [ "$missing" = 0 ]; then
        ok "$program(1) says what --help says ($entries entries)"
    fi

    # FILES: every place the program reads or writes, with the installed
    # ones where the package puts them.
    files=$(grep -oE ' FILES .* SEE ALSO ' "$work/$program.man")
    if [ -z "$files" ]; then
        fail "$program(1) has no FILES section"
        continue
    fi
    case $program in
    marquelle) expected=('$XDG_CONFIG_HOME/marquelle.pref' '$XDG_DATA_HOME/Hathergrove'
                         /usr/share/marquelle/resources/help/index.html /usr/share/marquelle/resources/scenarios
                         /usr/share/doc/marquelle/traffic-log.md.gz) ;;
    *) expected=('$XDG_DATA_HOME/Hathergrove' /usr/share/doc/marquelle/traffic-log.md.gz) ;;
    esac
    missing=0
    for place in "${expected[@]}"; do
        grep -qF -- " $place " <<<"$files" || { fail "$program(1) FILES does not name $place"; missing=1; }
    done
    for place in $(grep -oE ' /usr/[^ ]+' <<<"$files"); do
        [ -e "$root$place" ] || { fail "$program(1) names $place, which the package does not hold"; missing=1; }
    done
    [ $missing = 0 ] && ok "$program(1) FILES: ${expected[*]}"
    grep -q 'docs/traffic-log' "$work/$program.man" && fail "$program(1) names docs/traffic-log.md of the source"
done
finish
