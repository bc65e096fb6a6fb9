# Widget tests on Qt's offscreen platform: every tests/ui/*Test.cpp is one test executable.
file(GLOB VEK_UI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*Test.cpp)
foreach(source ${VEK_UI_TESTS})
    get_filename_component(name ${source} NAME_WE)
    vek_ui_test(ui_${name} ${source})
endforeach()
