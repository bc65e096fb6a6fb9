# The session file: what to keep and how to read it back (window-free), and its writer thread.
target_sources(vekcore PRIVATE
    ${CMAKE_SOURCE_DIR}/session/SessionFile.cpp
    ${CMAKE_SOURCE_DIR}/session/SessionKeeper.cpp
    ${CMAKE_SOURCE_DIR}/session/SessionWriter.cpp
    ${CMAKE_SOURCE_DIR}/session/WindowPlacement.cpp
)
