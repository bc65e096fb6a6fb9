# Alarm sounds, window-free: the sound table, the shipped waves and their decoding.
vek_core_test(test_alarm_sound sounds/AlarmSoundTest.cpp)
vek_core_test(test_pcm_wave sounds/PcmWaveTest.cpp)
vek_core_test(test_wave_files sounds/WaveFilesTest.cpp)
target_compile_definitions(test_wave_files PRIVATE VEK_WAVE_DIR="${CMAKE_SOURCE_DIR}/resources/waves")
