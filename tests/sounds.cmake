# Alarm sounds: the sound table and the shipped waves (window-free), the Qt player without and with a
# sound server, and a benchmark of the call-to-sound latency.
vek_core_test(test_alarm_sound sounds/AlarmSoundTest.cpp)
vek_core_test(test_wave_files sounds/WaveFilesTest.cpp)
target_compile_definitions(test_wave_files PRIVATE VEK_WAVE_DIR="${CMAKE_SOURCE_DIR}/resources/waves")

if(TARGET vekui)
    # These start Qt themselves (a QCoreApplication in their main) and set up the sound server
    # before Qt Multimedia looks for one, so each has its own main.
    function(vek_sound_test name)
        add_executable(${name} ${ARGN})
        target_link_libraries(${name} PRIVATE vekui GTest::gtest)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}." NO_PRETTY_VALUES
                             PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endfunction()

    vek_sound_test(test_alarm_player_silent sounds/QtAlarmPlayerTest.cpp)
    vek_sound_test(test_alarm_player_audio sounds/AlarmAudioTest.cpp sounds/PulseServer.cpp)

    add_executable(alarm_latency_bench sounds/AlarmLatencyBench.cpp sounds/PulseServer.cpp)
    target_link_libraries(alarm_latency_bench PRIVATE vekui)
endif()
