#!/usr/bin/env bash
# The Debian source package in debian/, without building it: its changelog is
# the one packaging/history makes, its copyright is LICENSE's, lintian
# accepts it, this machine has its Build-Depends, and debian/rules configures
# the product alone under DEB_BUILD_OPTIONS=nocheck and otherwise the tests,
# of which dh_auto_test runs those that need no display.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/copy_sources.sh"
source_dir=$MARQUELLE_SOURCE

# The changelog, kept from the history.
cmake -DOUTPUT="$work/changelog" -P "$source_dir/cmake/DebianChangelog.cmake" >"$work/history.log" 2>&1 ||
    fail "cmake/DebianChangelog.cmake: $(cat "$work/history.log")"
if cmp -s "$work/changelog" "$source_dir/debian/changelog"; then
    ok "debian/changelog is what packaging/history makes"
else
    fail "debian/changelog is out of date: cmake --build build --target debian_changelog"
    diff "$work/changelog" "$source_dir/debian/changelog"
fi
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ "$version" = "$MARQUELLE_DEBIAN_VERSION" ] && ok "debian/changelog: $version" ||
    fail "debian/changelog: $version, the build: $MARQUELLE_DEBIAN_VERSION"
date=$(date -u -d "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Date)" +%F)
[ "$date" = "$MARQUELLE_RELEASE_DATE" ] && ok "of $date" || fail "dated $date, released $MARQUELLE_RELEASE_DATE"

# One licence: LICENSE, the copyright file's text of it, the sources' headers.
license_text=$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")
copyright_text=$(sed -n '/^License: MIT$/,$p' "$source_dir/debian/copyright" | sed -n '/^ Permission/,$p' |
    sed 's/^ //; s/^\.$//')
[ -n "$license_text" ] && [ "$license_text" = "$copyright_text" ] && ok "LICENSE is debian/copyright's MIT licence" ||
    fail "LICENSE and debian/copyright's licence differ"
headers=$(cd "$source_dir" && git grep -h -oE '^(//|#|<!--) SPDX-License-Identifier: [^ ]+' | sed 's/^[^ ]* //')
others=$(grep -v '^SPDX-License-Identifier: MIT$' <<<"$headers" | sort -u)
[ -n "$headers" ] && [ -z "$others" ] && ok "all $(grep -c . <<<"$headers") SPDX headers say MIT" ||
    fail "other licences: $others"

# Build-Depends: tools/install-deps.sh --tests brings them all here.
if (cd "$source_dir" && dpkg-checkbuilddeps) >"$work/builddeps.log" 2>&1; then
    ok "the Build-Depends are installed"
else
    fail "$(cat "$work/builddeps.log")"
fi

# The source package, made from a copy, and lintian on it.
copy="$work/source/marquelle"
copy_sources "$copy" || { fail "copying the sources"; finish; }
if (cd "$work/source" && dpkg-source --build marquelle) >"$work/dpkg-source.log" 2>&1; then
    ok "dpkg-source: $(cd "$work/source" && ls -- *.dsc *.tar.* | tr "\n" " ")"
else
    fail "dpkg-source: $(cat "$work/dpkg-source.log")"
    finish
fi
kept="$source_dir/packaging/lintian-kept-warnings"
lintian --fail-on error,warning --suppress-tags-from-file "$kept" --display-info "$work/source/"*.dsc \
    >"$work/lintian.log" 2>&1
rc=$?
cat "$work/lintian.log"
[ $rc = 0 ] && ok "lintian on the source package: no error, no warning but those kept" || fail "lintian (exit $rc)"

# debian/rules configures: with nocheck the product alone, otherwise the tests too.
build_dir=obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
setting() { sed -n "s/^$1:[A-Z]*=//p" "$copy/$build_dir/CMakeCache.txt"; }
configure() {
    rm -rf "${copy:?}/$build_dir"
    (cd "$copy" && DEB_BUILD_OPTIONS="$1" debian/rules override_dh_auto_configure) >"$work/configure.log" 2>&1 ||
        { fail "debian/rules override_dh_auto_configure: $(tail -n 20 "$work/configure.log")"; finish; }
}
configure nocheck
testing=$(setting BUILD_TESTING)
[ "$testing" = OFF ] && [ "$(setting MARQUELLE_BENCHMARKS)" = OFF ] && [ ! -e "$copy/$build_dir/tests" ] &&
    ok "nocheck: neither tests nor benchmarks are configured" ||
    fail "nocheck: BUILD_TESTING=$testing, MARQUELLE_BENCHMARKS=$(setting MARQUELLE_BENCHMARKS)"
for name in MARQUELLE_HARDENING MARQUELLE_INSTALL_PACKAGE_DOCS; do
    [ "$(setting $name)" = OFF ] && ok "$name=OFF: dpkg-buildflags and debhelper decide" ||
        fail "$name=$(setting $name)"
done
if (cd "$copy" && DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_test) >"$work/test.log" 2>&1 &&
    ! grep -q ctest "$work/test.log"; then
    ok "nocheck: dh_auto_test runs nothing"
else
    fail "nocheck: dh_auto_test: $(cat "$work/test.log")"
fi

configure ""
[ "$(setting BUILD_TESTING)" = ON ] && ok "without nocheck the tests are configured" ||
    fail "without nocheck: BUILD_TESTING=$(setting BUILD_TESTING)"
tests_json="$work/tests.json"
(cd "$copy/$build_dir" && ctest --show-only=json-v1) >"$tests_json"
pattern=$(python3 "$copy/debian/tests-without-display" <"$tests_json")
selected=$(cd "$copy/$build_dir" && ctest -N -R "$pattern" | sed -n 's/^ *Test *#[0-9]*: //p')
with_display=$(python3 -c '
import json, sys
for t in json.load(open(sys.argv[1]))["tests"]:
    if any(a.startswith("--x11") for a in t.get("command", [])):
        print(t["name"])' "$tests_json")
overlap=$(comm -12 <(sort <<<"$selected") <(sort <<<"$with_display"))
count=$(grep -c . <<<"$selected")
if [ "$count" -ge 20 ] && [ -z "$overlap" ] && ! grep -qE '^(package_|fuzz_)' <<<"$selected"; then
    ok "dh_auto_test runs $count tests, none of the $(grep -c . <<<"$with_display") that need a display"
else
    fail "dh_auto_test's tests ($count): $(tr '\n' ' ' <<<"$selected"); with a display: $overlap"
fi
finish
