# SPDX-License-Identifier: MIT
# What a distribution asks of the build, set once for every target:
#   - hardened programs: on Linux with GCC or Clang, the protections Debian's
#     dpkg-buildflags gives its packages with hardening=+all (stack protector,
#     fortified functions, format checks, full RELRO with immediate binding),
#     and the stack clash protection that later Debian releases add as well.
#     (Not control-flow protection: Debian 12's C start files are not built
#     with it, so no program linked here can be marked as protected.) The
#     Debian package passes dpkg-buildflags' own and turns these off
#     (MARQUELLE_HARDENING=OFF), so that the distribution's settings decide.
#   - no RUNPATH in installed programs: they find Qt where the system keeps
#     its libraries, and no folder of theirs becomes a library search path.
#   - the same bytes from the same sources, wherever and whenever they are
#     built: the source and build folders are mapped out of the debug
#     information and __FILE__ (the build-id is a hash of the whole program,
#     debug information included); the dates come from the release date
#     (cmake/Version.cmake, cmake/Package.cmake).
#   - the product alone when asked: MARQUELLE_BENCHMARKS=OFF with
#     BUILD_TESTING=OFF builds nothing else.
# Included right after qt_standard_project_setup(), whose install RPATH it undoes.

option(MARQUELLE_HARDENING "Build with the hardening flags of Debian's dpkg-buildflags (Linux, GCC or Clang)" ON)
option(MARQUELLE_BENCHMARKS "Build the benchmarks (bench/run.sh builds its own)" ON)

set(CMAKE_INSTALL_RPATH "")

# The fuzz targets' sanitizers bring their own checks, which fortified
# functions would hide.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" OR MARQUELLE_FUZZ)
    return()
endif()

add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")

if(MARQUELLE_HARDENING)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security
                        -Wdate-time)
    # Fortified functions need the optimiser; flags that set their level
    # already are left alone.
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO} ${CMAKE_CXX_FLAGS_RELEASE}" MATCHES "_FORTIFY_SOURCE")
        add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
