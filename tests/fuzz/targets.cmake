# Every fuzz target, one line each: its name, its harness in tests/fuzz, and the window-free sources it
# needs. The name also names its seeds (corpus/<name>/), the inputs that once crashed it
# (crashes/<name>/, replayed first) and its test, fuzz.<name>.
vek_fuzz_target(settings settings.cpp core/settings/CGeneralINI.cpp core/settings/CPreference.cpp core/keys/KeyAction.cpp core/keys/KeyBinding.cpp core/keys/KeyBindings.cpp core/keys/KeyBindingsSection.cpp core/keys/KeyboardMap.cpp core/keys/HookKeyRecord.cpp)
vek_fuzz_target(keyrecord keyrecord.cpp core/keys/HookKeyRecord.cpp)
vek_fuzz_target(session session.cpp core/session/SessionFile.cpp core/boards/Board.cpp core/boards/BuyodoBoard.cpp core/boards/HyulpoongBoard.cpp core/boards/LoopThreadStarter.cpp core/boards/TimeText.cpp core/sounds/AlarmSound.cpp core/keys/HookKeyRecord.cpp)
vek_fuzz_target(party party.cpp core/party/ClockOffsetEstimator.cpp core/party/PartyCodec.cpp core/party/PartyInbox.cpp core/party/PartyKey.cpp core/party/PartyMerge.cpp core/party/PartyMessage.cpp core/party/ReplayWindow.cpp core/party/TokenBucket.cpp core/boards/Board.cpp core/boards/BuyodoBoard.cpp core/boards/HyulpoongBoard.cpp core/boards/LoopThreadStarter.cpp core/boards/TimeText.cpp core/sounds/AlarmSound.cpp core/keys/HookKeyRecord.cpp)
vek_fuzz_target(keys keys.cpp core/keys/KeyAction.cpp core/keys/KeyBinding.cpp core/keys/KeyBindings.cpp core/keys/KeyBindingsSection.cpp core/keys/KeyboardMap.cpp core/keys/KeyLabel.cpp core/keys/KeysymTable.cpp core/keys/HookKeyRecord.cpp)
