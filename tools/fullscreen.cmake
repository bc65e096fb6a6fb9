# vek-above-probe: a stand-in for the overlay and for a game, to measure what window managers do with a
# window that should stay above a focused fullscreen window (tools/fullscreen-findings.md).
add_executable(vek-above-probe ${CMAKE_SOURCE_DIR}/tools/fullscreen-probe/main.cpp
                               ${CMAKE_SOURCE_DIR}/tools/fullscreen-probe/AboveFullscreen.cpp)
target_include_directories(vek-above-probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vek-above-probe PRIVATE X11::X11 X11::Xext)
set_target_properties(vek-above-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# vek-above-qt: the two ways a Qt window can leave the manager's stacking and come back, side by side.
add_executable(vek-above-qt ${CMAKE_SOURCE_DIR}/tools/fullscreen-probe/qt-switch.cpp)
target_link_libraries(vek-above-qt PRIVATE Qt6::Widgets X11::X11)
set_target_properties(vek-above-qt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} AUTOMOC OFF)
