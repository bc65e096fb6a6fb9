# The spoken alarm: its names and phrases, PCM joining, the player's recordings, the cache, the worker
# and the announcer (window-free, on fakes), and eSpeak NG's renders of every name.
vek_core_test(voice_test
    voice/VoiceAnnouncerTest.cpp
    voice/VoiceCacheTest.cpp
    voice/VoicePcmTest.cpp
    voice/VoicePhraseTest.cpp
    voice/VoiceRecordingTest.cpp
    voice/VoiceStatusTest.cpp
    voice/VoiceTestWaves.cpp
    voice/VoiceWorkerTest.cpp
)

vek_core_test(espeak_test voice/EspeakSynthesiserTest.cpp)
target_link_libraries(espeak_test PRIVATE vekespeak)
