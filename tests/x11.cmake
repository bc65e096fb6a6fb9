# The key listener (platform/x11/vornax/): its key map and records without X, then the library itself on
# a private desktop.
vek_core_test(vornax_keymap_test
    x11/VornaxBindingsTest.cpp
    x11/VornaxKeyMapTest.cpp
    ${CMAKE_SOURCE_DIR}/platform/x11/vornax/VornaxKeyMap.cpp
    ${CMAKE_SOURCE_DIR}/platform/x11/vornax/VornaxModifierMap.cpp
)

add_executable(vornax_listener_test x11/VornaxListenerTest.cpp x11/XKeycodes.cpp)
target_link_libraries(vornax_listener_test PRIVATE Vornax vekcore GTest::gtest GTest::gmock GTest::gtest_main)
add_test(NAME vornax.listener
         COMMAND ${CMAKE_SOURCE_DIR}/tests/with-xvfb.sh $<TARGET_FILE:vornax_listener_test>)
set_tests_properties(vornax.listener PROPERTIES
    TIMEOUT 120
    LABELS desktop
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")

# Holds a keyboard grab for the tests that check keys are heard through one.
add_executable(vek-grab-keyboard x11/GrabKeyboard.c)
target_link_libraries(vek-grab-keyboard PRIVATE X11::X11)
target_compile_definitions(vornax_listener_test PRIVATE VEK_GRAB_KEYBOARD="$<TARGET_FILE:vek-grab-keyboard>")
# Built with the test, which runs it.
add_dependencies(vornax_listener_test vek-grab-keyboard)
# The chosen-bindings tests look keycodes up as the dialog's capture would have them.
target_link_libraries(vornax_listener_test PRIVATE X11::X11)

# When the board's copy goes above a fullscreen window, and when it rises again: the rules alone, no X.
vek_core_test(fullscreen_rules_test
    x11/FullscreenCoverRulesTest.cpp
    ${CMAKE_SOURCE_DIR}/platform/x11/FullscreenCoverRules.cpp
)
