#!/usr/bin/env bash
# A real installation and removal with apt-get. It changes the machine, so it
# runs only when MARQUELLE_TEST_APT_INSTALL=1 asks for it (as root, or with
# sudo); otherwise the test is skipped.
if [ "${MARQUELLE_TEST_APT_INSTALL:-}" != 1 ]; then
    echo "skipped: set MARQUELLE_TEST_APT_INSTALL=1 to install and remove the package with apt-get"
    exit 77
fi
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if dpkg -s marquelle >/dev/null 2>&1; then
    fail "marquelle is installed already; this check would remove it"
    finish
fi

if DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
    ok "apt-get install $deb"
else
    fail "apt-get install (see apt.log)"
    finish
fi
version=$(env -u DISPLAY -u QT_QPA_PLATFORM /usr/bin/marquelle --version 2>&1)
[ "$version" = "marquelle $MARQUELLE_VERSION" ] && ok "installed: $version" || fail "installed --version: $version"
[ -f /usr/share/marquelle/resources/closeWindow.png ] && ok "pictures installed" || fail "no pictures"
[ -f "/usr/share/applications/$MARQUELLE_DESKTOP_ID.desktop" ] && ok "desktop entry installed" ||
    fail "no desktop entry"

if DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y marquelle >>"$work/apt.log" 2>&1; then
    ok "apt-get remove marquelle"
else
    fail "apt-get remove (see apt.log)"
fi
[ ! -e /usr/bin/marquelle ] && [ ! -e /usr/share/marquelle ] && ok "nothing left behind" ||
    fail "left after removal: $(ls -d /usr/bin/marquelle /usr/share/marquelle 2>/dev/null)"
finish
