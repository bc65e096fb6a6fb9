# Every fuzz target, one line each: its name, its harness in tests/fuzz, and the window-free sources it
# needs. The name also names its seeds (corpus/<name>/), the inputs that once crashed it
# (crashes/<name>/, replayed first) and its test, fuzz.<name>.
vek_fuzz_target(settings settings.cpp settings/CGeneralINI.cpp settings/CPreference.cpp)
vek_fuzz_target(keyrecord keyrecord.cpp app/HookKeyRecord.cpp)
vek_fuzz_target(session session.cpp session/SessionFile.cpp boards/Board.cpp boards/BuyodoBoard.cpp boards/HyulpoongBoard.cpp boards/LoopThreadStarter.cpp boards/TimeText.cpp settings/AlarmSound.cpp app/HookKeyRecord.cpp)
