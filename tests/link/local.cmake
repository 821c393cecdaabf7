# SPDX-License-Identifier: MIT
marquelle_add_test(tst_clsQMXlocalControl tst_clsQMXlocalControl.cpp)
marquelle_add_test(tst_FolderLock tst_FolderLock.cpp)
include(${CMAKE_CURRENT_SOURCE_DIR}/local_process/local_process.cmake)

# The line reader's fuzz target, built by clang in its own tree (build-fuzz,
# made by test.sh), over its committed corpus and then a fixed number of
# inputs from a fixed seed; a missing binary fails the test.
add_test(NAME fuzz_LocalLineReader
    COMMAND ${MARQUELLE_ISOLATED} ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzz.sh
        ${CMAKE_SOURCE_DIR}/build-fuzz/tests/fuzz/fuzz_LocalLineReader ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus-lines
        ${CMAKE_BINARY_DIR}/fuzz-artifacts -runs=20000 -seed=1)
set_tests_properties(fuzz_LocalLineReader PROPERTIES TIMEOUT 300)
