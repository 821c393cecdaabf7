#!/usr/bin/env bash
# Installs the Debian packages that are missing: with no argument, those that
# building, running and packaging the program need (./run.sh); with --tests,
# also those that only the test suite uses (./test.sh): the fuzzers' compiler,
# the package checks, the window manager, the accessibility bus and the
# programs that play peers and desktops. Without recommends: they bring theme
# plugins that can turn the panel dark.
set -eu
packages=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-serialport-dev libxkbcommon-dev libxkbcommon-x11-dev
          libx11-dev libfontconfig-dev libwayland-dev qt6-base-private-dev fonts-dejavu-core xvfb xauth help2man dpkg-dev
          file)
test_packages=(clang libclang-rt-14-dev python3 socat openbox xdotool x11-apps x11-xkb-utils x11-utils imagemagick
               lintian desktop-file-utils appstream man-db devscripts debhelper xdg-utils
               dbus-x11 at-spi2-core python3-pyatspi qt6ct logrotate weston qt6-wayland)
case "${1:-}" in
    "") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
