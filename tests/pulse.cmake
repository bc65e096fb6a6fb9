# The alarm player on PulseAudio (platform/pulse/): without a sound server, with one, and with one that
# comes and goes, and a benchmark of the call-to-sound latency. These point the process at a sound server
# of their own (or at none) before the player is made, so each has its own main. The waves come from the
# UI library's resources.
function(vek_sound_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE vekui GTest::gtest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}." NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp"
                                    TIMEOUT 180 LABELS sound)
endfunction()

vek_sound_test(test_alarm_player_silent pulse/AlarmPlayerSilentTest.cpp)
vek_sound_test(test_alarm_player_audio pulse/AlarmAudioTest.cpp pulse/PulseServer.cpp pulse/SinkMonitor.cpp)
vek_sound_test(test_alarm_player_server pulse/AlarmServerTest.cpp pulse/PulseServer.cpp pulse/SinkMonitor.cpp)
target_link_libraries(test_alarm_player_server PRIVATE GTest::gtest_main)

add_executable(alarm_latency_bench pulse/AlarmLatencyBench.cpp pulse/PulseServer.cpp pulse/SinkMonitor.cpp)
target_link_libraries(alarm_latency_bench PRIVATE vekui)
