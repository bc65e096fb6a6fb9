# libVornax.so: the global key listener, on an X connection and thread of its own. The key record it
# sends is written by the same source the core reads it with.
target_sources(Vornax PRIVATE
    ${CMAKE_SOURCE_DIR}/platform/x11/vornax/Vornax.cpp
    ${CMAKE_SOURCE_DIR}/platform/x11/vornax/VornaxKeyMap.cpp
    ${CMAKE_SOURCE_DIR}/platform/x11/vornax/VornaxModifierMap.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/HookKeyRecord.cpp
)
target_include_directories(Vornax PUBLIC ${CMAKE_SOURCE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNAX_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput xcb-xkb)
target_link_libraries(Vornax PRIVATE PkgConfig::VORNAX_XCB Threads::Threads)
set_target_properties(Vornax PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                        AUTOMOC OFF)
