# End-to-end tests: the real overlay on a private headless desktop (Xvfb, openbox, accessibility bus),
# driven through xdotool and read through AT-SPI. Each test_*.py file is one ctest test. A file whose
# name ends in _picom runs with a compositing manager, one ending in _sway on a headless sway session, one
# ending in _xfwm4, _kwin or _mutter under that window manager instead of openbox.
# The tests among them that measure a duration on the desktop (a key to the screen, the gaps between
# sounds, a party's latency): they run with no other desktop beside them.
set(VEK_E2E_TIMED voice party)
file(GLOB VEK_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_*.py)
foreach(script ${VEK_E2E_TESTS})
    get_filename_component(name ${script} NAME_WE)
    string(REGEX REPLACE "^test_" "" name ${name})
    set(desktop)
    if(name MATCHES "_picom$")
        set(desktop --compositor)
    elseif(name MATCHES "_sway$")
        set(desktop --sway)
    elseif(name MATCHES "_(xfwm4|kwin|mutter)$")
        set(desktop --wm ${CMAKE_MATCH_1})
    endif()
    add_test(NAME e2e.${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-xvfb.sh --a11y ${desktop} /usr/bin/python3 -m unittest -v ${script}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
    # Desktops run two at a time: each has its own X server, buses, sound server and folders. Each test
    # takes one of two desktop locks, in turn down the list; a test that measures how long something takes
    # on the desktop takes both, so no other desktop runs beside it.
    if(name IN_LIST VEK_E2E_TIMED)
        set(locks "desktop-a;desktop-b")
    elseif(vek_e2e_lock STREQUAL "desktop-a")
        set(locks desktop-b)
    else()
        set(locks desktop-a)
    endif()
    if(NOT name IN_LIST VEK_E2E_TIMED)
        set(vek_e2e_lock ${locks})
    endif()
    set_tests_properties(e2e.${name} PROPERTIES
        ENVIRONMENT "VEK_APP=$<TARGET_FILE:vekdozov2>;VEK_GRAB=$<TARGET_FILE:vek-grab-keyboard>;VEK_SHOTS=${CMAKE_BINARY_DIR}/screenshots;PYTHONDONTWRITEBYTECODE=1"
        TIMEOUT 300
        RESOURCE_LOCK "${locks}"
        LABELS e2e
        # The desktops are the run's longest chain: started first, they keep their slots busy from the
        # start while the rest share what is left, instead of running on alone at the end.
        COST 1000)
endforeach()
# Two overlays on two desktops and a broker, one start each for most of the steps (about two minutes
# here): longer than the rest.
set_tests_properties(e2e.party PROPERTIES TIMEOUT 600)
