# libVornax.so: the global key listener, on an X connection and thread of its own. The key record it
# sends is written by the same source the core reads it with.
target_sources(Vornax PRIVATE
    app/vornax/Vornax.cpp
    app/vornax/VornaxKeyMap.cpp
    app/vornax/VornaxModifierMap.cpp
    boards/engine/HookKeyRecord.cpp
)
target_include_directories(Vornax PUBLIC ${CMAKE_SOURCE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNAX_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput xcb-xkb)
target_link_libraries(Vornax PRIVATE PkgConfig::VORNAX_XCB Threads::Threads)
set_target_properties(Vornax PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                        AUTOMOC OFF)
