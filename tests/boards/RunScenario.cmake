# Runs one board script through vek-board-sim and compares its output with the expected lines.
# cmake -DSIM=... -DSCRIPT=x.scn -DEXPECTED=x.expected -DACTUAL=x.actual -P RunScenario.cmake
execute_process(COMMAND ${SIM} ${SCRIPT}
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
get_filename_component(actualDir ${ACTUAL} DIRECTORY)
file(MAKE_DIRECTORY ${actualDir})
file(WRITE ${ACTUAL} "${actual}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "vek-board-sim exited with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL})
    message(FATAL_ERROR "output differs from ${EXPECTED} (actual output in ${ACTUAL})")
endif()
