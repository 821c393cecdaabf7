# SPDX-License-Identifier: MIT
# The Debian package: `cmake --build build --target package` makes
# build/marquelle_<version>_<arch>.deb from what `cmake --install` installs,
# under /usr, with its dependencies computed from the binaries by
# dpkg-shlibdeps and the binaries stripped. Only that target makes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marquelle)
set(CPACK_PACKAGE_VERSION ${MARQUELLE_DEBIAN_VERSION})
set(CPACK_PACKAGE_VENDOR "The Marquelle developers")
set(CPACK_PACKAGE_CONTACT "${MARQUELLE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# Folders made by the installation are 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MARQUELLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${MARQUELLE_SUMMARY}
Marquelle stands in for the playfield and the cabinet front of a bingo
pinball machine, so that the people who build a machine's controller (a
microcontroller board or another program) can run and test it without the
machine. Every click on its panel becomes a one-character command sent over
a serial port or over a file exchange with another program on the same
computer; messages from the controller light the lamps, release the holes
and show the ball count, and a traffic list shows everything that passes.
.
The package also holds marquelle-peer, a command-line program that plays the
controller's end of the link.")

include(CPack)
