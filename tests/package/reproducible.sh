#!/usr/bin/env bash
# Two package builds of the same sources give the same bytes: the build
# tree's package (made earlier by package_build) against the package made now,
# the way README's package recipe makes it (the product alone), from a copy of
# the sources in another folder, at another depth, in another time zone and
# with another umask. Long: a whole build of the program.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"

source "$(dirname "$0")/copy_sources.sh"
copy="$work/elsewhere/at/another/depth/marquelle"
copy_sources "$copy" || { fail "copying the sources"; finish; }

# The build tree's settings that change what is built: its build type and
# the program's own options; the generator too.
cache="$MARQUELLE_BUILD/CMakeCache.txt"
settings=(-G "$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")"
          "-DCMAKE_BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")")
while IFS= read -r entry; do
    case $entry in
    MARQUELLE_BENCHMARKS:*) ;;
    *) settings+=("-D${entry}") ;;
    esac
done < <(grep -E '^MARQUELLE_[A-Z_]+:(STRING|BOOL|PATH|FILEPATH)=' "$cache")

other="$copy/build-package"
(
    umask 002
    export TZ=Pacific/Kiritimati
    cd "$copy" &&
        cmake -S . -B "$other" "${settings[@]}" -DBUILD_TESTING=OFF -DMARQUELLE_BENCHMARKS=OFF &&
        cmake --build "$other" --target package
) >"$work/build.log" 2>&1
if [ $? != 0 ]; then
    tail -n 30 "$work/build.log"
    fail "the second package build"
    finish
fi
second="$other/$(basename "$deb")"

# README's recipe builds the product only: no test and no benchmark.
built_extra=$(cd "$other" && find . -type f -executable \( -name 'tst_*' -o -name 'bench_*' \) | head -n 3)
[ -z "$built_extra" ] && ok "the product alone was built" || fail "built besides the product: $built_extra"

if cmp "$deb" "$second" >"$work/cmp.txt" 2>&1; then
    ok "the same bytes: $(sha256sum "$deb" | cut -c1-16)... from $MARQUELLE_BUILD and from $other"
else
    fail "the packages differ: $(cat "$work/cmp.txt")"
    # What differs: the members of the .deb, the list of its files with
    # their modes and times, and the files themselves.
    for member in $(ar t "$deb"); do
        cmp -s <(ar p "$deb" "$member") <(ar p "$second" "$member") || echo "  member $member differs"
    done
    diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$second")
    dpkg-deb -x "$deb" "$work/one" && dpkg-deb -x "$second" "$work/two"
    diff -rq "$work/one" "$work/two"
    for program in marquelle marquelle-peer; do
        cmp -s "$work/one/usr/bin/$program" "$work/two/usr/bin/$program" ||
            echo "  $program: $(readelf -n "$work/one/usr/bin/$program" | grep 'Build ID'), then$(readelf -n "$work/two/usr/bin/$program" | grep 'Build ID' | cut -d: -f2)"
    done
fi
finish
