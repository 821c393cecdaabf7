#!/usr/bin/env bash
# copy_sources FOLDER: the sources as the tree holds them now (every file git
# knows of or would take, without the build folders), for the checks that
# build or pack them elsewhere. Sourced after tests/acceptance/lib.sh.
copy_sources() {
    mkdir -p "$1"
    (cd "$MARQUELLE_SOURCE" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$1"
}
