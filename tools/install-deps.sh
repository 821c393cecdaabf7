#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only
# when one of them is missing. Without recommends: they bring theme plugins
# that can turn the panel dark.
set -eu
packages=(g++ cmake ninja-build qt6-base-dev qt6-serialport-dev libxkbcommon-dev libxkbcommon-x11-dev libx11-dev
          xvfb xauth xdotool x11-apps x11-xkb-utils imagemagick fonts-dejavu-core socat openbox
          clang libclang-rt-14-dev python3 x11-utils
          dpkg-dev file help2man lintian desktop-file-utils appstream man-db
          dbus-x11 at-spi2-core python3-pyatspi qt6ct
          xdg-utils devscripts debhelper libfontconfig-dev pkgconf
          libwayland-dev qt6-base-private-dev weston qt6-wayland)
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
