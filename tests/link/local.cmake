# SPDX-License-Identifier: MIT
marquelle_add_test(tst_clsQMXlocalControl tst_clsQMXlocalControl.cpp)
include(${CMAKE_CURRENT_SOURCE_DIR}/local_process/local_process.cmake)
