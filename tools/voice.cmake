# vek-voice-render: every piece of the spoken alarm rendered by eSpeak NG into WAV files, measured.
add_executable(vek-voice-render ${CMAKE_SOURCE_DIR}/tools/voice-render/main.cpp)
target_link_libraries(vek-voice-render PRIVATE vekespeak)
set_target_properties(vek-voice-render PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
