# SPDX-License-Identifier: MIT
# A second process plays the controller program against the built program
# through the shared folder, in a real X server with openbox.
add_test(NAME local_process
         COMMAND ${MARQUELLE_ISOLATED} --x11-openbox ${CMAKE_CURRENT_LIST_DIR}/peer_against_program.py $<TARGET_FILE:marquelle>)
set_tests_properties(local_process PROPERTIES RESOURCE_LOCK x11 TIMEOUT 180)
