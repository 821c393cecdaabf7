# SPDX-License-Identifier: MIT
# What a Linux desktop and a Debian package expect besides the programs, made
# by the build and installed by `cmake --install` and the package alike:
#   the desktop entry and the icon in the hicolor theme (SVG and PNG, drawn by
#   the picture tool), the AppStream metadata with every release of
#   packaging/history, the man pages (made from each program's own --help by
#   help2man, so they always say the same), the traffic log's description,
#   and the package documents (copyright and changelog), which the Debian
#   source package leaves to debhelper (MARQUELLE_INSTALL_PACKAGE_DOCS=OFF).
include(GNUInstallDirs)

# The one-line summary: the package's synopsis in debian/control, and the man
# page's name line, in lower case as Debian writes them; AppStream wants it
# capitalised.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control MARQUELLE_SUMMARY REGEX "^Description: ")
string(REGEX REPLACE "^Description: " "" MARQUELLE_SUMMARY "${MARQUELLE_SUMMARY}")
string(SUBSTRING "${MARQUELLE_SUMMARY}" 0 1 _first)
string(SUBSTRING "${MARQUELLE_SUMMARY}" 1 -1 _rest)
string(TOUPPER "${_first}" _first)
set(MARQUELLE_SUMMARY_CAPITALISED "${_first}${_rest}")
unset(_first)
unset(_rest)
# The package's maintainer, who signs its changelog entries: the Maintainer
# of debian/control unless this setting names another.
set(MARQUELLE_MAINTAINER "" CACHE STRING
    "Maintainer of the Debian package and author of its changelog entries (empty: debian/control's Maintainer)")
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control MARQUELLE_CONTROL_MAINTAINER REGEX "^Maintainer: ")
string(REGEX REPLACE "^Maintainer: " "" MARQUELLE_CONTROL_MAINTAINER "${MARQUELLE_CONTROL_MAINTAINER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/control)
if(MARQUELLE_MAINTAINER)
    set(MARQUELLE_PACKAGE_MAINTAINER "${MARQUELLE_MAINTAINER}")
else()
    set(MARQUELLE_PACKAGE_MAINTAINER "${MARQUELLE_CONTROL_MAINTAINER}")
endif()
option(MARQUELLE_INSTALL_PACKAGE_DOCS "Install the copyright and the Debian changelog in the documents folder" ON)
option(MARQUELLE_MAN_PAGES "Write the man pages with help2man" ON)
# Addresses for the AppStream metadata, once the project has a web site. A
# screenshot needs a web address there (the validator refuses a file), so
# without one the metadata has no screenshot.
set(MARQUELLE_HOMEPAGE_URL "" CACHE STRING "Home page named in the AppStream metadata (none when empty)")
set(MARQUELLE_SCREENSHOT_URL "" CACHE STRING "Address of the panel's screenshot for the AppStream metadata")
set(MARQUELLE_ICON_SIZES 48 128 256)

set(_desktop_source ${PROJECT_SOURCE_DIR})
set(_desktop_out ${PROJECT_BINARY_DIR}/desktop)
set(_id ${MARQUELLE_DESKTOP_ID})
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/marquelle)

# The desktop entry. No MimeType line: the program opens no documents.
install(FILES ${_desktop_source}/resources/${_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon, one drawing at every size.
set(_icons ${_desktop_out}/icons/hicolor/scalable/apps/${_id}.svg)
foreach(size IN LISTS MARQUELLE_ICON_SIZES)
    list(APPEND _icons ${_desktop_out}/icons/hicolor/${size}x${size}/apps/${_id}.png)
endforeach()
add_custom_command(
    OUTPUT ${_icons}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:make_pictures>
            --icons ${_desktop_out}/icons/hicolor ${_id} ${MARQUELLE_ICON_SIZES}
    DEPENDS make_pictures
    COMMENT "Drawing the program's icon"
    VERBATIM)
foreach(icon IN LISTS _icons)
    file(RELATIVE_PATH place ${_desktop_out}/icons ${icon})
    get_filename_component(place ${place} DIRECTORY)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${place})
endforeach()

# The AppStream metadata, with every release of the history.
marquelle_history_appstream_releases(MARQUELLE_METAINFO_RELEASES)
set(MARQUELLE_METAINFO_ADDRESSES "")
if(MARQUELLE_HOMEPAGE_URL)
    string(APPEND MARQUELLE_METAINFO_ADDRESSES "  <url type=\"homepage\">${MARQUELLE_HOMEPAGE_URL}</url>\n")
endif()
if(MARQUELLE_SCREENSHOT_URL)
    string(APPEND MARQUELLE_METAINFO_ADDRESSES
           "  <screenshots>\n"
           "    <screenshot type=\"default\">\n"
           "      <caption>The panel, connected to a controller that lit both roll-over lamps</caption>\n"
           "      <image>${MARQUELLE_SCREENSHOT_URL}</image>\n"
           "    </screenshot>\n"
           "  </screenshots>\n")
endif()
set(_metainfo ${_desktop_out}/${_id}.metainfo.xml)
configure_file(${_desktop_source}/resources/${_id}.metainfo.xml.in ${_metainfo} @ONLY)
install(FILES ${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(_generated ${_icons})

# The traffic log's description, which marquelle-peer(1) and marquelle(1)
# name; compressed, as Debian keeps documents of more than 4 kB.
add_custom_command(
    OUTPUT ${_desktop_out}/doc/traffic-log.md.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_desktop_source}/docs/traffic-log.md ${_desktop_out}/doc/traffic-log.md
    COMMAND gzip -9nf ${_desktop_out}/doc/traffic-log.md
    DEPENDS ${_desktop_source}/docs/traffic-log.md
    VERBATIM)
list(APPEND _generated ${_desktop_out}/doc/traffic-log.md.gz)
install(FILES ${_desktop_out}/doc/traffic-log.md.gz DESTINATION ${_docdir})

# The changelog, every entry of the history, and the copyright, as Debian
# keeps them: compressed without a time stamp, so the same sources make the
# same files. debian/changelog is the same text, kept in the source package
# by the debian_changelog target.
marquelle_history_debian_changelog(_changelog marquelle "${MARQUELLE_PACKAGE_MAINTAINER}")
marquelle_write_if_changed(${_desktop_out}/doc/changelog "${_changelog}")
add_custom_command(
    OUTPUT ${_desktop_out}/doc/changelog.gz
    COMMAND gzip -9nf -k ${_desktop_out}/doc/changelog
    DEPENDS ${_desktop_out}/doc/changelog
    VERBATIM)
list(APPEND _generated ${_desktop_out}/doc/changelog.gz)
if(MARQUELLE_INSTALL_PACKAGE_DOCS)
    install(FILES ${_desktop_out}/doc/changelog.gz ${_desktop_source}/debian/copyright DESTINATION ${_docdir})
endif()
add_custom_target(debian_changelog
    COMMAND ${CMAKE_COMMAND} -P ${_desktop_source}/cmake/DebianChangelog.cmake
    COMMENT "Writing debian/changelog from packaging/history"
    VERBATIM)

# The man pages, from the programs' own --help and --version: help2man runs the
# freshly built programs, which answer both without a display. Their FILES
# sections name the installed places, which only the installation knows
# (`cmake --install --prefix`, the package's /usr): the build leaves a mark
# in their stead, and the installation puts its own prefix there.
if(MARQUELLE_MAN_PAGES)
    find_program(MARQUELLE_HELP2MAN help2man)
    if(NOT MARQUELLE_HELP2MAN)
        message(FATAL_ERROR "help2man not found: install it (tools/install-deps.sh does), "
                            "or build without man pages (-DMARQUELLE_MAN_PAGES=OFF)")
    endif()
    set(_prefix_mark "@MARQUELLE_INSTALL_PREFIX@")
    set(MARQUELLE_MAN_RESOURCES ${_prefix_mark}/${CMAKE_INSTALL_DATADIR}/marquelle/resources)
    set(MARQUELLE_MAN_DOCDIR ${_prefix_mark}/${_docdir})
    if(IS_ABSOLUTE ${CMAKE_INSTALL_MANDIR})
        set(_mandir ${CMAKE_INSTALL_MANDIR}/man1)
    else()
        set(_mandir \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    foreach(page marquelle marquelle-peer)
        if(page STREQUAL "marquelle")
            set(name "${MARQUELLE_SUMMARY}")
        else()
            set(name "plays the controller at the other end of the panel's link")
        endif()
        set(include ${_desktop_out}/man/${page}.h2m)
        configure_file(${_desktop_source}/packaging/${page}.h2m.in ${include} @ONLY)
        set(roff ${_desktop_out}/man/${page}.1)
        add_custom_command(
            OUTPUT ${roff}
            COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${MARQUELLE_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${page}>
                    -DNAME=${name} -DINCLUDE=${include} -DEPOCH=${MARQUELLE_RELEASE_EPOCH}
                    -DDOCDIR=${MARQUELLE_MAN_DOCDIR} -DOUTPUT=${roff}
                    -P ${_desktop_source}/cmake/ManPage.cmake
            DEPENDS ${page} ${include} ${_desktop_source}/cmake/ManPage.cmake
            COMMENT "Writing the man page ${page}(1) from its --help"
            VERBATIM)
        list(APPEND _generated ${roff})
        # Staged in the build tree with the installation's own places,
        # compressed without a time stamp, and installed as the install rules
        # install files (0644, whatever the umask), so the same sources make
        # the same page.
        install(CODE "
            set(staged \"${_desktop_out}/man/installed/${page}.1\")
            file(READ \"${roff}\" text)
            string(REPLACE \"${_prefix_mark}\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
            file(WRITE \"\${staged}\" \"\${text}\")
            execute_process(COMMAND gzip -9nf \"\${staged}\" RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR \"gzip \${staged}: \${result}\")
            endif()
            file(INSTALL DESTINATION \"${_mandir}\" TYPE FILE
                 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${staged}.gz\")")
    endforeach()
endif()

add_custom_target(marquelle_desktop_files ALL DEPENDS ${_generated})

unset(_desktop_source)
unset(_desktop_out)
unset(_id)
unset(_docdir)
unset(_icons)
unset(_metainfo)
unset(_generated)
unset(_changelog)
unset(_prefix_mark)
unset(_mandir)
