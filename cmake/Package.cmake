# SPDX-License-Identifier: MIT
# The Debian package made by CPack: `cmake --build build --target package`
# makes build/marquelle_<version>_<arch>.deb from what `cmake --install`
# installs, under /usr, with its dependencies computed from the binaries by
# dpkg-shlibdeps and the binaries stripped as Debian strips them. Only that
# target makes it. Its control data (section, priority, recommends and
# description) is read from debian/control, so that it and the package of the
# source package in debian/ say the same.
file(READ ${PROJECT_SOURCE_DIR}/debian/control _control)
string(REGEX MATCH "\nPackage: marquelle\n.*" _control "${_control}")
foreach(field Section Priority Recommends)
    string(REGEX MATCH "\n${field}: ([^\n]*)" _line "${_control}")
    set(_control_${field} "${CMAKE_MATCH_1}")
endforeach()
# The source stanza holds the section and priority that the binary one takes.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control _source_fields REGEX "^(Section|Priority): ")
foreach(line IN LISTS _source_fields)
    if(line MATCHES "^(Section|Priority): (.*)$" AND "${_control_${CMAKE_MATCH_1}}" STREQUAL "")
        set(_control_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()
string(REGEX MATCH "\nDescription: [^\n]*(\n [^\n]*)*" _description "${_control}")
string(REGEX REPLACE "^\nDescription: " "" _description "${_description}")
string(REPLACE "\n " "\n" _description "${_description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marquelle)
set(CPACK_PACKAGE_VERSION ${MARQUELLE_DEBIAN_VERSION})
set(CPACK_PACKAGE_VENDOR "The Marquelle developers")
set(CPACK_PACKAGE_CONTACT "${MARQUELLE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# Folders made by the installation are 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MARQUELLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "${_control_Section}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "${_control_Priority}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${_control_Recommends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${_description}")
# As dpkg-deb compresses.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Every time stamp in the package is the release's when SOURCE_DATE_EPOCH is
# not set: CPack reads it when it packs, in the script below.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
# Made by cmake/Package.cmake: read by cpack before it packs.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} @MARQUELLE_RELEASE_EPOCH@)
endif()
]] @ONLY)

# CPack writes the .deb's members with the modes the umask gives; dpkg-deb,
# and this, with 0644 whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebMemberModes.cmake)

# CPack strips with a plain `strip`; Debian's dh_strip also takes out the
# compiler's version notes (.comment and .note), which say nothing of the
# program. This runs after every program is installed.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program marquelle marquelle-peer)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                            RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR \"objcopy \${program}: \${result}\")
            endif()
        endforeach()
    endif()")

include(CPack)

unset(_control)
unset(_control_Section)
unset(_control_Priority)
unset(_control_Recommends)
unset(_source_fields)
unset(_description)
unset(_line)
