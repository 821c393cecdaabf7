# SPDX-License-Identifier: MIT
# What a Linux desktop and a Debian package expect besides the programs, made
# by the build and installed by `cmake --install` and the package alike:
#   the desktop entry and the icon in the hicolor theme (SVG and PNG, drawn by
#   the picture tool), the AppStream metadata, the man pages (made from each
#   program's own --help by help2man, so they always say the same), and the
#   copyright and changelog files.
include(GNUInstallDirs)

# The one-line summary: the package's synopsis and the man page's name line
# in lower case, as Debian writes them; AppStream wants it capitalised.
set(MARQUELLE_SUMMARY "cabinet panel for testing bingo machine controllers")
string(SUBSTRING "${MARQUELLE_SUMMARY}" 0 1 _first)
string(SUBSTRING "${MARQUELLE_SUMMARY}" 1 -1 _rest)
string(TOUPPER "${_first}" _first)
set(MARQUELLE_SUMMARY_CAPITALISED "${_first}${_rest}")
unset(_first)
unset(_rest)
set(MARQUELLE_MAINTAINER "Marquelle maintainers <maintainers@marquelle.example.org>" CACHE STRING
    "Maintainer of the Debian package and author of its changelog entries")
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

# The AppStream metadata. Its release is the Debian-ordered version: AppStream
# compares versions as dpkg does, and "2.0.b19" would rank above a later "2.0".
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

# The changelog and the copyright, as Debian keeps them: compressed without a
# time stamp, so the same sources make the same files.
marquelle_release_time(MARQUELLE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
configure_file(${_desktop_source}/packaging/changelog.in ${_desktop_out}/doc/changelog @ONLY)
set(_generated ${_icons})
add_custom_command(
    OUTPUT ${_desktop_out}/doc/changelog.gz
    COMMAND gzip -9nf -k ${_desktop_out}/doc/changelog
    DEPENDS ${_desktop_out}/doc/changelog
    VERBATIM)
list(APPEND _generated ${_desktop_out}/doc/changelog.gz)
install(FILES ${_desktop_out}/doc/changelog.gz ${_desktop_source}/packaging/copyright DESTINATION ${_docdir})

# The man pages, from the programs' own --help and --version: help2man runs the
# freshly built programs, which answer both without a display.
find_program(MARQUELLE_HELP2MAN help2man)
if(MARQUELLE_HELP2MAN)
    foreach(page marquelle marquelle-peer)
        if(page STREQUAL "marquelle")
            set(name "${MARQUELLE_SUMMARY}")
        else()
            set(name "plays the controller at the other end of the panel's link")
        endif()
        set(roff ${_desktop_out}/man/${page}.1)
        add_custom_command(
            OUTPUT ${roff}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_desktop_out}/man
            COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MARQUELLE_RELEASE_EPOCH}
                    ${MARQUELLE_HELP2MAN} --no-info --name=${name}
                    --include=${_desktop_source}/packaging/${page}.h2m --output=${roff} $<TARGET_FILE:${page}>
            COMMAND gzip -9nf ${roff}
            DEPENDS ${page} ${_desktop_source}/packaging/${page}.h2m
            COMMENT "Writing the man page ${page}(1) from its --help"
            VERBATIM)
        list(APPEND _generated ${roff}.gz)
        install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
else()
    message(WARNING "help2man not found: no man pages (tools/install-deps.sh installs it)")
endif()

add_custom_target(marquelle_desktop_files ALL DEPENDS ${_generated})

unset(_desktop_source)
unset(_desktop_out)
unset(_id)
unset(_docdir)
unset(_icons)
unset(_metainfo)
unset(_generated)
