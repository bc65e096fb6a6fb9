# Every fuzz target, one line each: its name, its harness in tests/fuzz, and the window-free sources it
# needs. The name also names its seeds (corpus/<name>/), the inputs that once crashed it
# (crashes/<name>/, replayed first) and its test, fuzz.<name>.
vek_fuzz_target(settings settings.cpp settings/engine/CGeneralINI.cpp settings/engine/CPreference.cpp)
vek_fuzz_target(keyrecord keyrecord.cpp boards/engine/HookKeyRecord.cpp)
vek_fuzz_target(session session.cpp session/SessionFile.cpp boards/engine/Board.cpp boards/engine/BuyodoBoard.cpp boards/engine/HyulpoongBoard.cpp boards/engine/LoopThreadStarter.cpp boards/engine/TimeText.cpp settings/engine/AlarmSound.cpp boards/engine/HookKeyRecord.cpp)
vek_fuzz_target(voicewave voicewave.cpp core/voice/VoiceRecording.cpp core/voice/VoicePcm.cpp core/voice/VoiceFolder.cpp core/voice/VoicePiece.cpp settings/engine/PcmWave.cpp settings/engine/AlarmSound.cpp settings/engine/CGeneralINI.cpp boards/engine/Board.cpp boards/engine/BuyodoBoard.cpp boards/engine/HyulpoongBoard.cpp boards/engine/LoopThreadStarter.cpp boards/engine/TimeText.cpp boards/engine/HookKeyRecord.cpp)
