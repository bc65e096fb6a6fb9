# vek-board-sim: drives one board through its real code on virtual time and prints what it does.
add_library(vekboardsim STATIC ${CMAKE_SOURCE_DIR}/tools/vek-board-sim/ScenarioRunner.cpp)
target_link_libraries(vekboardsim PUBLIC vekcore)

add_executable(vek-board-sim ${CMAKE_SOURCE_DIR}/tools/vek-board-sim/main.cpp)
target_link_libraries(vek-board-sim PRIVATE vekboardsim)
set_target_properties(vek-board-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
