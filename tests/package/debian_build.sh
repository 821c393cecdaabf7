#!/usr/bin/env bash
# `dpkg-buildpackage -us -uc -b` on a copy of the sources: the source package
# builds (its tests that need no display run in dh_auto_test), lintian
# accepts the binary package, which holds the same files as the CPack one,
# with the same dependencies, hardened and without RUNPATH. It builds the
# whole program and its tests again, so it runs only when
# MARQUELLE_TEST_DEBIAN_BUILD=1 asks for it.
if [ "${MARQUELLE_TEST_DEBIAN_BUILD:-}" != 1 ]; then
    echo "skipped: set MARQUELLE_TEST_DEBIAN_BUILD=1 to build the Debian package with dpkg-buildpackage"
    exit 77
fi
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
source "$(dirname "$0")/copy_sources.sh"

copy="$work/debian/marquelle"
copy_sources "$copy" || { fail "copying the sources"; finish; }
jobs=$(nproc)
if (cd "$copy" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/dpkg-buildpackage.log" 2>&1; then
    ok "dpkg-buildpackage -us -uc -b"
else
    tail -n 60 "$work/dpkg-buildpackage.log"
    fail "dpkg-buildpackage (exit $?)"
    finish
fi
grep -E '^[0-9]+% tests passed' "$work/dpkg-buildpackage.log" | while read -r line; do ok "dh_auto_test: $line"; done
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$work/dpkg-buildpackage.log" ||
    fail "dh_auto_test ran no tests, or not all passed"

debian_deb="$work/debian/marquelle_${MARQUELLE_DEBIAN_VERSION}_${arch}.deb"
changes="$work/debian/marquelle_${MARQUELLE_DEBIAN_VERSION}_${arch}.changes"
[ -f "$debian_deb" ] && ok "made $(basename "$debian_deb")" || { fail "no $debian_deb"; finish; }

kept="$MARQUELLE_SOURCE/packaging/lintian-kept-warnings"
lintian --fail-on error,warning --suppress-tags-from-file "$kept" --display-info "$changes" >"$work/lintian.log" 2>&1
rc=$?
cat "$work/lintian.log"
[ $rc = 0 ] && ok "lintian on the binary package: no error, no warning but those kept" || fail "lintian (exit $rc)"

# The same files, with the same permissions, as the CPack package.
listing() { dpkg-deb --contents "$1" | awk '$6 != "./" { print $1, $6 }' | sed 's| \./| /|; s|/$||' | sort -k 2; }
if diff <(listing "$deb") <(listing "$debian_deb") >"$work/listing.diff"; then
    ok "the same $(listing "$deb" | grep -vc '^d') files as the CPack package"
else
    fail "the files differ from the CPack package's (< CPack, > dpkg-buildpackage):"
    cat "$work/listing.diff"
fi
for name in Depends Recommends Section Priority Maintainer; do
    a=$(dpkg-deb --field "$deb" "$name")
    b=$(dpkg-deb --field "$debian_deb" "$name")
    [ "$a" = "$b" ] && ok "$name: $b" || fail "$name: CPack $a, dpkg-buildpackage $b"
done

mkdir -p "$work/unpacked"
dpkg-deb -x "$debian_deb" "$work/unpacked"
for program in marquelle marquelle-peer; do
    file="$work/unpacked/usr/bin/$program"
    report=$(hardening-check --nofortify --nocfprotection "$file" 2>&1) && ok "hardened: $program" ||
        fail "not hardened: $report"
    readelf --dynamic "$file" | grep -qE '\((RUNPATH|RPATH)\)' && fail "$program has a RUNPATH" ||
        ok "$program has no RUNPATH"
done
grep -q -- '-D_FORTIFY_SOURCE=2' "$work/dpkg-buildpackage.log" && ok "compiled with _FORTIFY_SOURCE=2" ||
    fail "no _FORTIFY_SOURCE=2 in the build log"
finish
