# SPDX-License-Identifier: MIT
# packaging/history, the release history, read once and written out in the
# forms that need it: the version and release date of the build
# (cmake/Version.cmake), the Debian changelog (the package's and
# debian/changelog, which cmake/DebianChangelog.cmake writes) and the
# AppStream releases (cmake/Desktop.cmake). Usable in script mode too.

set(MARQUELLE_HISTORY_FILE ${CMAKE_CURRENT_LIST_DIR}/../packaging/history)
get_filename_component(MARQUELLE_HISTORY_FILE ${MARQUELLE_HISTORY_FILE} ABSOLUTE)

# marquelle_history_read(): sets MARQUELLE_HISTORY_RELEASES (the number of
# entries) and, for each entry N from 0 (the newest), MARQUELLE_HISTORY_N_VERSION,
# _DATE and _CHANGES (its change lines as written, one a line). Stops the
# configuration with the line's number at anything it cannot read.
function(marquelle_history_read)
    set(file ${MARQUELLE_HISTORY_FILE})
    file(READ ${file} text)
    # The lines become a CMake list: the characters that lists treat
    # specially stand in for themselves until each line is taken out.
    string(ASCII 1 semicolon)
    string(ASCII 2 open)
    string(ASCII 3 close)
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open}" text "${text}")
    string(REPLACE "]" "${close}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    set(count 0)
    set(in_entry FALSE)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REPLACE "${semicolon}" ";" line "${line}")
        string(REPLACE "${open}" "[" line "${line}")
        string(REPLACE "${close}" "]" line "${line}")
        if(line MATCHES "^#")
            continue()
        endif()
        string(LENGTH "${line}" length)
        if(length GREATER 76)
            message(FATAL_ERROR "${file}:${number}: longer than 76 characters")
        endif()
        if(line STREQUAL "")
            set(in_entry FALSE)
        elseif(line MATCHES "^([0-9][0-9a-z.]*) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
            if(in_entry)
                message(FATAL_ERROR "${file}:${number}: a new entry without a blank line before it")
            endif()
            set(version ${CMAKE_MATCH_1})
            set(date ${CMAKE_MATCH_2})
            if(count GREATER 0)
                math(EXPR previous "${count} - 1")
                if(NOT date STRLESS_EQUAL "${date_${previous}}")
                    message(FATAL_ERROR "${file}:${number}: ${date} is later than the entry above it")
                endif()
                if("${version}" IN_LIST versions)
                    message(FATAL_ERROR "${file}:${number}: ${version} is there already")
                endif()
            endif()
            list(APPEND versions ${version})
            set(version_${count} ${version})
            set(date_${count} ${date})
            set(changes_${count} "")
            set(current ${count})
            math(EXPR count "${count} + 1")
            set(in_entry TRUE)
        elseif(in_entry AND line MATCHES "^\\* [^ ]")
            string(APPEND changes_${current} "${line}\n")
        elseif(in_entry AND NOT "${changes_${current}}" STREQUAL "" AND line MATCHES "^  [^ ]")
            string(APPEND changes_${current} "${line}\n")
        else()
            message(FATAL_ERROR "${file}:${number}: neither a release (\"2.0.b19 2026-12-13\"), "
                                "a change (\"* ...\") nor its continuation (two spaces)")
        endif()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${file}: no release")
    endif()
    math(EXPR last "${count} - 1")
    foreach(n RANGE ${last})
        if("${changes_${n}}" STREQUAL "")
            message(FATAL_ERROR "${file}: ${version_${n}} lists no change")
        endif()
        set(MARQUELLE_HISTORY_${n}_VERSION ${version_${n}} PARENT_SCOPE)
        set(MARQUELLE_HISTORY_${n}_DATE ${date_${n}} PARENT_SCOPE)
        set(MARQUELLE_HISTORY_${n}_CHANGES "${changes_${n}}" PARENT_SCOPE)
    endforeach()
    set(MARQUELLE_HISTORY_RELEASES ${count} PARENT_SCOPE)
endfunction()

# marquelle_debian_version(VAR VERSION): "2.0.b19" as Debian orders it,
# "2.0~b19": the tilde sorts the build before the plain "2.0" that may follow.
function(marquelle_debian_version var version)
    string(REGEX REPLACE "\\.b([0-9]+)$" "~b\\1" debian "${version}")
    set(${var} ${debian} PARENT_SCOPE)
endfunction()

# marquelle_date_epoch(VAR DATE): noon (UTC) of a date like 2026-12-13 in
# seconds since 1970, so that the same sources give the same time stamps on
# any day and in any time zone.
function(marquelle_date_epoch var date)
    if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "\"${date}\" is not a date like 2026-12-13")
    endif()
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    # Days since 1970-01-01 of a date in the proleptic Gregorian calendar,
    # counted in 400-year eras that begin on 1 March.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + 43200")
    set(${var} ${epoch} PARENT_SCOPE)
endfunction()

# marquelle_date_format(VAR DATE FORMAT): noon (UTC) of DATE in a
# string(TIMESTAMP) format.
function(marquelle_date_format var date format)
    marquelle_date_epoch(epoch ${date})
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP text "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# marquelle_history_debian_changelog(VAR PACKAGE MAINTAINER): every entry as
# a Debian changelog entry, signed by MAINTAINER at noon of its date.
function(marquelle_history_debian_changelog var package maintainer)
    set(text "")
    math(EXPR last "${MARQUELLE_HISTORY_RELEASES} - 1")
    foreach(n RANGE ${last})
        if(n GREATER 0)
            string(APPEND text "\n")
        endif()
        marquelle_debian_version(version ${MARQUELLE_HISTORY_${n}_VERSION})
        marquelle_date_format(date ${MARQUELLE_HISTORY_${n}_DATE} "%a, %d %b %Y %H:%M:%S +0000")
        set(changes "\n${MARQUELLE_HISTORY_${n}_CHANGES}")
        string(REPLACE "\n  " "\n    " changes "${changes}")
        string(REPLACE "\n* " "\n  * " changes "${changes}")
        string(APPEND text "${package} (${version}) unstable; urgency=medium\n${changes}\n -- ${maintainer}  ${date}\n")
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# marquelle_history_appstream_releases(VAR): the <releases> element of the
# AppStream metadata, each change a list item, indented by two spaces.
function(marquelle_history_appstream_releases var)
    set(text "  <releases>\n")
    math(EXPR last "${MARQUELLE_HISTORY_RELEASES} - 1")
    foreach(n RANGE ${last})
        marquelle_debian_version(version ${MARQUELLE_HISTORY_${n}_VERSION})
        set(changes "${MARQUELLE_HISTORY_${n}_CHANGES}")
        string(REPLACE "\n  " " " changes "${changes}")
        string(REPLACE "&" "&amp;" changes "${changes}")
        string(REPLACE "<" "&lt;" changes "${changes}")
        string(REPLACE ">" "&gt;" changes "${changes}")
        string(REGEX REPLACE "\n\\* ([^\n]*)" "\n          <li>\\1</li>" changes "\n${changes}")
        string(SUBSTRING "${changes}" 1 -1 changes)
        # AppStream compares versions as dpkg does: "2.0.b19" would rank
        # above a later "2.0".
        string(APPEND text
               "    <release version=\"${version}\" date=\"${MARQUELLE_HISTORY_${n}_DATE}\">\n"
               "      <description>\n"
               "        <ul>\n"
               "${changes}"
               "        </ul>\n"
               "      </description>\n"
               "    </release>\n")
    endforeach()
    string(APPEND text "  </releases>\n")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# marquelle_write_if_changed(FILE TEXT): writes TEXT unless FILE holds it
# already, so that what is made from FILE is not made again.
function(marquelle_write_if_changed file text)
    if(EXISTS ${file})
        file(READ ${file} old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE ${file} "${text}")
endfunction()
