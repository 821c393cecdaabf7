# SPDX-License-Identifier: MIT
# The version, held once in MARQUELLE_VERSION in the program's own form
# MAJOR.MINOR[.PATCH].bNONRELEASE ("2.0.b19"), and everything derived from it:
#   MARQUELLE_VERSION_MAJOR, _MINOR, _PATCH (0 when not written), _NONRELEASE
#   MARQUELLE_VERSION_NUMBERS   "2.0.0", for project()
#   MARQUELLE_DEBIAN_VERSION    "2.0~b19": the tilde sorts the build before the
#                               plain "2.0" that may follow it
if(NOT MARQUELLE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?\\.b([0-9]+)$")
    message(FATAL_ERROR "MARQUELLE_VERSION \"${MARQUELLE_VERSION}\" is not of the form 2.0.b19 or 2.0.1.b19")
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
string(REGEX REPLACE "\\.b([0-9]+)$" "~b\\1" MARQUELLE_DEBIAN_VERSION "${MARQUELLE_VERSION}")

if(NOT MARQUELLE_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "MARQUELLE_RELEASE_DATE \"${MARQUELLE_RELEASE_DATE}\" is not a date like 2026-12-13")
endif()

# MARQUELLE_RELEASE_EPOCH: noon (UTC) of the release date in seconds since
# 1970, for the dates written into the man pages and the changelog, so that
# the same sources make the same files on any day.
string(SUBSTRING "${MARQUELLE_RELEASE_DATE}" 0 4 _year)
string(SUBSTRING "${MARQUELLE_RELEASE_DATE}" 5 2 _month)
string(SUBSTRING "${MARQUELLE_RELEASE_DATE}" 8 2 _day)
math(EXPR _month "1${_month} - 100")
math(EXPR _day "1${_day} - 100")
# Days since 1970-01-01 of a date in the proleptic Gregorian calendar, counted
# in 400-year eras that begin on 1 March.
if(_month LESS_EQUAL 2)
    math(EXPR _year "${_year} - 1")
    math(EXPR _month "${_month} + 9")
else()
    math(EXPR _month "${_month} - 3")
endif()
math(EXPR _era "${_year} / 400")
math(EXPR _year_of_era "${_year} - ${_era} * 400")
math(EXPR _day_of_year "(153 * ${_month} + 2) / 5 + ${_day} - 1")
math(EXPR _day_of_era "${_year_of_era} * 365 + ${_year_of_era} / 4 - ${_year_of_era} / 100 + ${_day_of_year}")
math(EXPR MARQUELLE_RELEASE_EPOCH "(${_era} * 146097 + ${_day_of_era} - 719468) * 86400 + 43200")
unset(_year)
unset(_month)
unset(_day)
unset(_era)
unset(_year_of_era)
unset(_day_of_year)
unset(_day_of_era)

# marquelle_release_time(VAR FORMAT): the release date in a string(TIMESTAMP) format, in UTC.
function(marquelle_release_time var format)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${MARQUELLE_RELEASE_EPOCH})
    string(TIMESTAMP text "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()
