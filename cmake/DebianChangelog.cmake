# SPDX-License-Identifier: MIT
# Writes debian/changelog from packaging/history, signed by the Maintainer of
# debian/control, as the package's own changelog is:
#   cmake -P cmake/DebianChangelog.cmake [-DOUTPUT=file]
# (or `cmake --build build --target debian_changelog`). The package checks
# compare the two, so a history entry without its changelog entry is found.
include(${CMAKE_CURRENT_LIST_DIR}/History.cmake)
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT DEFINED OUTPUT)
    set(OUTPUT ${source}/debian/changelog)
endif()
marquelle_history_read()
file(STRINGS ${source}/debian/control maintainer REGEX "^Maintainer: ")
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")
if(maintainer STREQUAL "")
    message(FATAL_ERROR "${source}/debian/control names no Maintainer")
endif()
marquelle_history_debian_changelog(text marquelle "${maintainer}")
marquelle_write_if_changed(${OUTPUT} "${text}")
