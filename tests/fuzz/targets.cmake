# Every fuzz target, one line each: its name, its harness in tests/fuzz, and the window-free sources it
# needs. The name also names its seeds (corpus/<name>/), the inputs that once crashed it
# (crashes/<name>/, replayed first) and its test, fuzz.<name>.
vek_fuzz_target(settings settings.cpp settings/engine/CGeneralINI.cpp settings/engine/CPreference.cpp)
vek_fuzz_target(keyrecord keyrecord.cpp boards/engine/HookKeyRecord.cpp)
vek_fuzz_target(session session.cpp session/SessionFile.cpp boards/engine/Board.cpp boards/engine/BuyodoBoard.cpp boards/engine/HyulpoongBoard.cpp boards/engine/LoopThreadStarter.cpp boards/engine/TimeText.cpp settings/engine/AlarmSound.cpp boards/engine/HookKeyRecord.cpp)
vek_fuzz_target(keys keys.cpp core/keys/KeyAction.cpp core/keys/KeyBinding.cpp core/keys/KeyBindings.cpp core/keys/KeyBindingsSection.cpp core/keys/KeyboardMap.cpp core/keys/KeyLabel.cpp core/keys/KeysymTable.cpp boards/engine/HookKeyRecord.cpp)
