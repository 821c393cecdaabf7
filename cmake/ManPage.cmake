# SPDX-License-Identifier: MIT
# Writes a man page from a program's own --help and --version:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DINCLUDE=... -DEPOCH=...
#         -DDOCDIR=... -DOUTPUT=page.1 -P ManPage.cmake
# Dated by EPOCH (the release date), so the same sources make the same page.
# The help names the traffic log's description by its place in the source;
# the page names the installed one.
set(roff ${OUTPUT})
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
# The same words and date format in every locale.
set(ENV{LC_ALL} C.UTF-8)
execute_process(
    COMMAND ${HELP2MAN} --no-info --name=${NAME} --include=${INCLUDE} --output=${roff} ${PROGRAM}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man ${PROGRAM}: ${result}")
endif()
file(READ ${roff} text)
string(REPLACE "docs/traffic\\-log.md" "${DOCDIR}/traffic\\-log.md.gz" text "${text}")
string(REPLACE "docs/traffic-log.md" "${DOCDIR}/traffic\\-log.md.gz" text "${text}")
file(WRITE ${roff} "${text}")
