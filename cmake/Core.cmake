# The window-free core, vekcore: everything under core/ (the board engine, the key record, key status and
# key model, the settings record and file, the sound table and wave reading, the session file, the
# party's keys, messages, acceptance and merge rule on libsodium, and the spoken alarm's names,
# recordings, cache, worker and announcer). It links no Qt and includes nothing
# outside core/ but the standard library and the system's headers; -DVEK_CORE_ONLY=ON builds it and its
# tests alone. Every source of it is listed here and nowhere else.
add_library(vekcore STATIC)
target_include_directories(vekcore PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(Sodium REQUIRED IMPORTED_TARGET libsodium)
find_package(tomlplusplus REQUIRED)
target_link_libraries(vekcore PUBLIC Threads::Threads PkgConfig::Sodium PRIVATE tomlplusplus::tomlplusplus)

include(${CMAKE_SOURCE_DIR}/cmake/BuiltinBoards.cmake)
vek_builtin_boards_source(${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated builtin_boards_cpp)
target_sources(vekcore PRIVATE ${builtin_boards_cpp})
target_sources(vekcore PRIVATE
    ${CMAKE_SOURCE_DIR}/core/boards/Board.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/BoardCatalog.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/BoardDefinition.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/BoardFile.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/RuleBoard.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/LoopClock.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/LoopThreadStarter.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/SystemTimeSource.cpp
    ${CMAKE_SOURCE_DIR}/core/boards/TimeText.cpp
    ${CMAKE_SOURCE_DIR}/core/desktop/DisplayProblem.cpp
    ${CMAKE_SOURCE_DIR}/core/desktop/HomeFolder.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/HookKeyRecord.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyAction.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyBinding.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyBindings.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyBindingsSection.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyLabel.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyStatus.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeyboardMap.cpp
    ${CMAKE_SOURCE_DIR}/core/keys/KeysymTable.cpp
    ${CMAKE_SOURCE_DIR}/core/party/BrokerAddress.cpp
    ${CMAKE_SOURCE_DIR}/core/party/ClockOffsetEstimator.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyBoardLink.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyChannel.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyClock.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyCodec.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyEvent.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyInbox.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyKey.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyMerge.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyMessage.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartySecretFile.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartySender.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartySigningKey.cpp
    ${CMAKE_SOURCE_DIR}/core/party/PartyStatus.cpp
    ${CMAKE_SOURCE_DIR}/core/party/ReplayWindow.cpp
    ${CMAKE_SOURCE_DIR}/core/party/TokenBucket.cpp
    ${CMAKE_SOURCE_DIR}/core/session/SessionFile.cpp
    ${CMAKE_SOURCE_DIR}/core/session/SessionKeeper.cpp
    ${CMAKE_SOURCE_DIR}/core/session/SessionWriter.cpp
    ${CMAKE_SOURCE_DIR}/core/session/WindowPlacement.cpp
    ${CMAKE_SOURCE_DIR}/core/settings/CGeneralINI.cpp
    ${CMAKE_SOURCE_DIR}/core/settings/CPreference.cpp
    ${CMAKE_SOURCE_DIR}/core/settings/FileNotes.cpp
    ${CMAKE_SOURCE_DIR}/core/sounds/AlarmSound.cpp
    ${CMAKE_SOURCE_DIR}/core/sounds/PcmWave.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceAnnouncer.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceCache.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceClock.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceFolder.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePcm.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePhrase.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePiece.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceRecording.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceStatus.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceWorker.cpp
)
