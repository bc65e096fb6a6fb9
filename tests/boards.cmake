# Board engine: unit tests, the loops under real threads, and scenario files run through vek-board-sim.
vek_core_test(boards_test
    boards/BoardFileTest.cpp
    boards/BoardLoopScheduleTest.cpp
    boards/BoardLoopsTest.cpp
    boards/BoardSessionTest.cpp
    boards/BoardSharingTest.cpp
    boards/BoardStressTest.cpp
    boards/BoardUnitTest.cpp
    boards/ScenarioRunnerTest.cpp
    boards/SystemTimeSourceTest.cpp
    boards/BoardVoiceTest.cpp
)
target_link_libraries(boards_test PRIVATE vekboardsim)

# Prints the boot clock the real time source reads; SystemTimeSourceTest runs it in a time namespace.
add_executable(vek-boot-clock-probe boards/BootClockProbe.cpp)
target_link_libraries(vek-boot-clock-probe PRIVATE vekcore)
add_dependencies(boards_test vek-boot-clock-probe)
target_compile_definitions(boards_test PRIVATE VEK_BOOT_CLOCK_PROBE="$<TARGET_FILE:vek-boot-clock-probe>")

# Each scenario NAME.scn is one test: its output must equal NAME.expected line for line.
file(GLOB VEK_BOARD_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/boards/scenarios/*.scn)
foreach(script ${VEK_BOARD_SCENARIOS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME boards.scenario.${name}
             COMMAND ${CMAKE_COMMAND} -DSIM=$<TARGET_FILE:vek-board-sim> -DSCRIPT=${script}
                     -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/boards/scenarios/${name}.expected
                     -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/scenarios/${name}.actual
                     -P ${CMAKE_CURRENT_LIST_DIR}/boards/RunScenario.cmake)
    set_tests_properties(boards.scenario.${name} PROPERTIES LABELS core)
endforeach()
