# Widget tests on Qt's offscreen platform: every tests/ui/*Test.cpp is one test executable.
file(GLOB VEK_UI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*Test.cpp)
foreach(source ${VEK_UI_TESTS})
    get_filename_component(name ${source} NAME_WE)
    vek_ui_test(ui_${name} ${source})
endforeach()

# The manual's and the key dialog's keys are pressed through Qt Test, which goes through the shortcut map as
# a real key does.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(ui_ManualTest PRIVATE Qt6::Test)
target_link_libraries(ui_KeyBindingsDialogTest PRIVATE Qt6::Test)

# Not a test: what painting one second of a running board costs, control by control (see its header).
find_package(benchmark REQUIRED)
add_executable(paint_bench ui/PaintBench.cpp)
target_link_libraries(paint_bench PRIVATE vekui benchmark::benchmark)
