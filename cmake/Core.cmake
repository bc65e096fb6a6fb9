# The window-free core, vekcore: the board engine and the key record (boards/engine/), the settings
# record and file and the sound table (settings/engine/), the session file (session/), and the spoken
# alarm's names, recordings, cache, worker and announcer (core/voice/). It links no
# Qt and includes nothing from app/; -DVEK_CORE_ONLY=ON builds it and its tests alone. Every source of
# it is listed here and nowhere else.
add_library(vekcore STATIC)
target_include_directories(vekcore PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(vekcore PUBLIC Threads::Threads)
target_sources(vekcore PRIVATE
    ${CMAKE_SOURCE_DIR}/boards/engine/Board.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/BuyodoBoard.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/HookKeyRecord.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/HyulpoongBoard.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/KeyStatus.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/LoopThreadStarter.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/SystemTimeSource.cpp
    ${CMAKE_SOURCE_DIR}/boards/engine/TimeText.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceAnnouncer.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceCache.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceClock.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceFolder.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePcm.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePhrase.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoicePiece.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceRecording.cpp
    ${CMAKE_SOURCE_DIR}/core/voice/VoiceWorker.cpp
    ${CMAKE_SOURCE_DIR}/settings/engine/AlarmSound.cpp
    ${CMAKE_SOURCE_DIR}/settings/engine/CGeneralINI.cpp
    ${CMAKE_SOURCE_DIR}/settings/engine/CPreference.cpp
    ${CMAKE_SOURCE_DIR}/settings/engine/PcmWave.cpp
    ${CMAKE_SOURCE_DIR}/session/SessionFile.cpp
    ${CMAKE_SOURCE_DIR}/session/SessionKeeper.cpp
    ${CMAKE_SOURCE_DIR}/session/SessionWriter.cpp
    ${CMAKE_SOURCE_DIR}/session/WindowPlacement.cpp
)
