#!/usr/bin/env bash
# Helpers of the package checks, sourced after tests/acceptance/lib.sh: the
# package's file, and the package unpacked into the scenario's own folder.
arch=$(dpkg --print-architecture)
deb="$MARQUELLE_BUILD/marquelle_${MARQUELLE_DEBIAN_VERSION}_${arch}.deb"
if [ ! -f "$deb" ]; then
    fail "no package $deb"
    finish
fi
root="$work/root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x $deb"; finish; }
usr="$root/usr"
