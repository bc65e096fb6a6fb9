# The spoken alarm: its names and phrases, PCM joining, the player's recordings, the cache, the worker
# and the announcer (window-free, on fakes).
vek_core_test(voice_test
    voice/VoiceAnnouncerTest.cpp
    voice/VoiceCacheTest.cpp
    voice/VoicePcmTest.cpp
    voice/VoicePhraseTest.cpp
    voice/VoiceRecordingTest.cpp
    voice/VoiceTestWaves.cpp
    voice/VoiceWorkerTest.cpp
)
