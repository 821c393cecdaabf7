# SPDX-License-Identifier: MIT
# `cmake --install`: the program, and on Linux its desktop entry and icon, in
# the platform's standard places. The pictures and the help page go to
# ${CMAKE_INSTALL_DATADIR}/marquelle/resources, where the installed program
# looks for them ("../share/marquelle/resources" from its bin folder); their
# rules live with the rules that make them, in tools/CMakeLists.txt.
include(GNUInstallDirs)

set(_marquelle_source ${CMAKE_CURRENT_LIST_DIR}/..)

install(TARGETS marquelle
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        BUNDLE DESTINATION .)

if(UNIX AND NOT APPLE)
    # No MimeType line: the program opens no documents.
    install(FILES ${_marquelle_source}/resources/marquelle.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_marquelle_source}/resources/icons/marquelle.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

unset(_marquelle_source)
