#!/usr/bin/env bash
# run_builds_enough.sh SOURCE BUILD
# README's first steps on a fresh clone: after ./run.sh alone, the next
# commands (./build/marquelle-peer, `cmake --install build`) find what they
# need. ./run.sh is run with stand-ins for cmake and xvfb-run that note which
# targets it builds; the real build tree's graph (Ninja) then tells whether
# those targets make marquelle-peer and every build-tree file that the install
# rules copy (unless configuring writes it, as it does for a configured file).
set -u
source_dir=$1 build=$2
if [ ! -f "$build/build.ninja" ]; then
    echo "SKIP: the check reads a Ninja build graph"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run.sh in a copy of its own, with nothing to install and no program to start.
mkdir -p "$work/clone/tools" "$work/bin"
cp "$source_dir/run.sh" "$work/clone/"
printf '#!/bin/sh\nexit 0\n' >"$work/clone/tools/install-deps.sh"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Notes the targets of `cmake --build DIR --target T...`.
if [ "${1:-}" = --build ]; then
    shift 2
    while [ $# -gt 0 ]; do
        case $1 in
        --target) shift; while [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; do echo "$1" >>"$TARGETS_SEEN"; shift; done ;;
        *) shift ;;
        esac
    done
fi
exit 0
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xvfb-run"
chmod +x "$work/clone/run.sh" "$work/clone/tools/install-deps.sh" "$work/bin/cmake" "$work/bin/xvfb-run"
if ! env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" TARGETS_SEEN="$work/targets" \
    "$work/clone/run.sh" >"$work/run.log" 2>&1; then
    cat "$work/run.log"
    echo "FAIL: run.sh did not get through"
    exit 1
fi
mapfile -t targets <"$work/targets" 2>/dev/null
if [ ${#targets[@]} -eq 0 ]; then
    echo "FAIL: run.sh builds no named targets"
    exit 1
fi
echo "run.sh builds: ${targets[*]}"

# Everything those targets make, as absolute paths.
made=$(cd "$build" && ninja -t graph "${targets[@]}" | grep -o 'label="[^"]*"' | cut -d'"' -f2 |
    sed "s|^\([^/]\)|$build/\1|" | sort -u)
# Every file of the build tree that an install rule copies.
installed=$(find "$build" -name cmake_install.cmake -print0 |
    xargs -0 awk '/file\(INSTALL/ { inside = 1 } inside { print } inside && /\)/ { inside = 0 }' |
    grep -oE "\"$build/[^\"]+\"" | tr -d '"' | sort -u)
if [ -z "$installed" ]; then
    echo "FAIL: no install rule copies a file of the build tree"
    exit 1
fi
fails=0
for file in $(printf '%s\n' "$build/marquelle-peer" $installed | sort -u); do
    if grep -qxF "$file" <<<"$made"; then
        echo "ok   $file"
    elif [ -e "$file" ] && ! (cd "$build" && ninja -t query "${file#"$build"/}" >/dev/null 2>&1); then
        echo "ok   $file (written when cmake configures)"
    else
        echo "FAIL $file is not made by what run.sh builds"
        fails=$((fails + 1))
    fi
done
[ $fails -eq 0 ] && echo PASS
exit $((fails > 0))
