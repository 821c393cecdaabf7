# SPDX-License-Identifier: MIT
# `cmake --install`: the program in the platform's standard place. The
# pictures and the help page go to ${CMAKE_INSTALL_DATADIR}/marquelle/resources,
# where the installed program looks for them ("../share/marquelle/resources"
# from its bin folder); their rules live with the rules that make them, in
# tools/CMakeLists.txt. On Linux, cmake/Desktop.cmake adds the desktop entry,
# the icons, the AppStream metadata, the man pages and the package documents.
include(GNUInstallDirs)

install(TARGETS marquelle
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        BUNDLE DESTINATION .)
