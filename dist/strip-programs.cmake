# Run by CPack on its staging directory before it builds the package: strips the programs as
# dh_strip does, symbols and the compiler's .comment and .note sections.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(programs STREQUAL "")
    message(FATAL_ERROR "strip-programs: no programs under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_KABLOTZ_STRIP} --remove-section=.comment
                            --remove-section=.note ${program}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip-programs: cannot strip ${program}")
    endif()
endforeach()
