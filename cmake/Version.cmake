# SPDX-License-Identifier: MIT
# The version and the release date, taken from the newest entry of
# packaging/history (cmake/History.cmake), the one place that holds them. The
# version is in the program's own form MAJOR.MINOR[.PATCH].bNONRELEASE
# ("2.0.b19"); everything else is derived from it:
#   MARQUELLE_VERSION_MAJOR, _MINOR, _PATCH (0 when not written), _NONRELEASE
#   MARQUELLE_VERSION_NUMBERS   "2.0.0", for project()
#   MARQUELLE_DEBIAN_VERSION    "2.0~b19": the tilde sorts the build before the
#                               plain "2.0" that may follow it
#   MARQUELLE_RELEASE_DATE      "2026-12-13"
#   MARQUELLE_RELEASE_EPOCH     noon (UTC) of the release date in seconds since
#                               1970: the time of every file the build stamps
include(${CMAKE_CURRENT_LIST_DIR}/History.cmake)
marquelle_history_read()
set(MARQUELLE_VERSION ${MARQUELLE_HISTORY_0_VERSION})
set(MARQUELLE_RELEASE_DATE ${MARQUELLE_HISTORY_0_DATE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MARQUELLE_HISTORY_FILE})

if(NOT MARQUELLE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?\\.b([0-9]+)$")
    message(FATAL_ERROR "${MARQUELLE_HISTORY_FILE}: the newest version \"${MARQUELLE_VERSION}\" "
                        "is not of the form 2.0.b19 or 2.0.1.b19")
endif()
set(MARQUELLE_VERSION_MAJOR ${CMAKE_MATCH_1})
set(MARQUELLE_VERSION_MINOR ${CMAKE_MATCH_2})
if("${CMAKE_MATCH_4}" STREQUAL "")
    set(MARQUELLE_VERSION_PATCH 0)
else()
    set(MARQUELLE_VERSION_PATCH ${CMAKE_MATCH_4})
endif()
set(MARQUELLE_VERSION_NONRELEASE ${CMAKE_MATCH_5})
set(MARQUELLE_VERSION_NUMBERS ${MARQUELLE_VERSION_MAJOR}.${MARQUELLE_VERSION_MINOR}.${MARQUELLE_VERSION_PATCH})
marquelle_debian_version(MARQUELLE_DEBIAN_VERSION ${MARQUELLE_VERSION})
marquelle_date_epoch(MARQUELLE_RELEASE_EPOCH ${MARQUELLE_RELEASE_DATE})

