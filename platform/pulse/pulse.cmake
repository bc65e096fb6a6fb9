# vekpulse, the alarm player on the desktop's PulseAudio server through the server's client library, on a
# thread of the player's own (no Qt in the player itself). The waves it plays are embedded as Qt resources
# and decoded by widgets/EmbeddedWaves.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
add_library(vekpulse STATIC ${CMAKE_SOURCE_DIR}/platform/pulse/PulseAlarmPlayer.cpp)
set_target_properties(vekpulse PROPERTIES AUTOMOC OFF)
target_link_libraries(vekpulse PUBLIC vekcore PRIVATE PkgConfig::LIBPULSE)
target_link_libraries(vekui PUBLIC vekpulse)
