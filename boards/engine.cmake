# Window-free board engine: the record, loops and rules shared by both boards, and the two boards.
target_sources(vekcore PRIVATE
    ${CMAKE_SOURCE_DIR}/boards/Board.cpp
    ${CMAKE_SOURCE_DIR}/boards/BuyodoBoard.cpp
    ${CMAKE_SOURCE_DIR}/boards/HyulpoongBoard.cpp
    ${CMAKE_SOURCE_DIR}/boards/LoopThreadStarter.cpp
    ${CMAKE_SOURCE_DIR}/boards/SystemTimeSource.cpp
    ${CMAKE_SOURCE_DIR}/boards/TimeText.cpp
)
