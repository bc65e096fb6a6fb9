# Command-line tools of the project. Each area keeps its own fragment here.
include(${CMAKE_SOURCE_DIR}/tools/sim.cmake)
include(${CMAKE_SOURCE_DIR}/tools/art.cmake)
include(${CMAKE_SOURCE_DIR}/tools/party.cmake)
include(${CMAKE_SOURCE_DIR}/tools/voice.cmake)
if(NOT VEK_CORE_ONLY)
    include(${CMAKE_SOURCE_DIR}/tools/fullscreen.cmake)
endif()
