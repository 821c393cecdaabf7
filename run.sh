#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marquelle.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and what README's next steps use: marquelle-peer, and everything
# `cmake --install build` copies (the pictures and the help page come with the
# program's target; the desktop entry's icons, metadata and man pages with
# marquelle_desktop_files). Not the tests or the benchmarks.
targets=(marquelle marquelle-peer marquelle_desktop_files)
cmake --build build --target "${targets[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Marquelle on a virtual X display (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/marquelle "$@"
fi
exec ./build/marquelle "$@"
