# SPDX-License-Identifier: MIT
# Run by CPack after it has made the package (CPACK_POST_BUILD_SCRIPTS): the
# .deb's members (debian-binary, control.tar.*, data.tar.*) get mode 0644 in
# its ar headers, as dpkg-deb writes them. CPack takes them from the files it
# has just written, so from the umask of whoever builds; the same sources
# must make the same bytes under any umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE ${package} size)
    file(READ ${package} magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${package} is not an ar archive")
    endif()
    # Each member: a 60-byte header (name 16, time 12, owner 6, group 6,
    # mode 8, size 10, end 2), then its bytes, padded to an even length.
    set(header 8)
    while(header LESS size)
        file(READ ${package} fields OFFSET ${header} LIMIT 60)
        string(SUBSTRING "${fields}" 40 8 mode)
        string(SUBSTRING "${fields}" 48 10 length)
        string(STRIP "${length}" length)
        if(NOT length MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no member header at byte ${header}")
        endif()
        if(NOT mode STREQUAL "100644  ")
            math(EXPR at "${header} + 40")
            execute_process(COMMAND printf "100644  "
                            COMMAND dd of=${package} bs=1 seek=${at} conv=notrunc status=none
                            RESULTS_VARIABLE results)
            set(result 0)
            if(NOT results STREQUAL "0;0")
                set(result "${results}")
            endif()
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "${package}: the mode of the member at byte ${header} stays ${mode}")
            endif()
        endif()
        math(EXPR header "${header} + 60 + ${length} + ${length} % 2")
    endwhile()
endforeach()
