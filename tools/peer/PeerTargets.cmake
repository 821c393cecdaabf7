# SPDX-License-Identifier: MIT
# marquelle-peer and its logic library, defined once by whichever folder comes
# first: the tests (configured before tools/) or tools/peer itself.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(_peer ${CMAKE_CURRENT_LIST_DIR})
qt_add_library(marquelle_peer_core STATIC
    ${_peer}/PeerChannel.h
    ${_peer}/PeerFolderChannel.cpp ${_peer}/PeerFolderChannel.h
    ${_peer}/PeerLineReader.cpp ${_peer}/PeerLineReader.h
    ${_peer}/PeerSerialChannel.cpp ${_peer}/PeerSerialChannel.h
    ${_peer}/PeerSerialCutter.cpp ${_peer}/PeerSerialCutter.h
    ${_peer}/PeerSession.cpp ${_peer}/PeerSession.h
    ${_peer}/PeerStep.cpp ${_peer}/PeerStep.h
    ${_peer}/PeerText.cpp ${_peer}/PeerText.h)
# marquelle_core brings the project's include root and the user folders.
target_link_libraries(marquelle_peer_core PUBLIC marquelle_core Qt6::Core Qt6::SerialPort)

qt_add_executable(marquelle-peer ${_peer}/main.cpp)
# A console program, beside marquelle in the build tree.
set_target_properties(marquelle-peer PROPERTIES
    WIN32_EXECUTABLE FALSE MACOSX_BUNDLE FALSE RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_libraries(marquelle-peer PRIVATE marquelle_peer_core)

install(TARGETS marquelle-peer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
unset(_peer)
