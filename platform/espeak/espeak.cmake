# Speech synthesis with eSpeak NG's library, in-process: the voice's synthesiser behind the core's
# VoiceSynthesiser. No Qt; the application links it and hands it to the voice worker.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
add_library(vekespeak STATIC ${CMAKE_CURRENT_LIST_DIR}/EspeakSynthesiser.cpp)
set_target_properties(vekespeak PROPERTIES AUTOMOC OFF)
target_link_libraries(vekespeak PUBLIC vekcore PRIVATE PkgConfig::ESPEAK_NG)
