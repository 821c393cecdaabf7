#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marquelle.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target marquelle
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Marquelle on a virtual X display (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/marquelle "$@"
fi
exec ./build/marquelle "$@"
