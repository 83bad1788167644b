cmake_minimum_required(VERSION 3.25)
# Writes a man page: TEMPLATE with "@VERSION@" replaced and its line `.\" @GENERATED@` replaced
# by the sections PROGRAM writes with --help-man (from its command-line definitions).
#   cmake -DPROGRAM=build/kablotz -DTEMPLATE=docs/man/kablotz.1.in -DVERSION=1.0.0
#         -DOUT=build/man/kablotz.1 -P docs/man/man-page.cmake
execute_process(COMMAND ${PROGRAM} --help-man OUTPUT_VARIABLE sections RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR sections STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help-man failed (${status}): ${errors}")
endif()
file(READ ${TEMPLATE} page)
set(marker ".\\\" @GENERATED@\n")
string(FIND "${page}" "${marker}" at)
if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no line .\\\" @GENERATED@")
endif()
string(REPLACE "${marker}" "${sections}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUT} "${page}")
