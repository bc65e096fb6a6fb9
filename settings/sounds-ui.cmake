# The alarm player: the waves embedded as Qt resources, played on the PulseAudio server through its
# client library, on a thread of the player's own (no Qt in the player itself).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
add_library(vekpulse STATIC settings/PulseAlarmPlayer.cpp)
set_target_properties(vekpulse PROPERTIES AUTOMOC OFF)
target_link_libraries(vekpulse PUBLIC vekcore PRIVATE PkgConfig::LIBPULSE)

target_sources(vekui PRIVATE settings/EmbeddedWaves.cpp)
target_link_libraries(vekui PUBLIC vekpulse)
