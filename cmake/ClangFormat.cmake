# Every C and C++ source of ours, formatted by the repository's .clang-format:
#   `cmake --build build --target format` formats them in place;
#   the test format.check fails while any of them is not formatted.
find_program(CLANG_FORMAT_EXE NAMES clang-format clang-format-14)
file(GLOB_RECURSE VEK_FORMAT_SOURCES CONFIGURE_DEPENDS
     LIST_DIRECTORIES false
     ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h
     ${CMAKE_SOURCE_DIR}/boards/*.cpp ${CMAKE_SOURCE_DIR}/boards/*.h
     ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/core/*.h
     ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
     ${CMAKE_SOURCE_DIR}/settings/*.cpp ${CMAKE_SOURCE_DIR}/settings/*.h
     ${CMAKE_SOURCE_DIR}/session/*.cpp ${CMAKE_SOURCE_DIR}/session/*.h
     ${CMAKE_SOURCE_DIR}/manual/*.cpp ${CMAKE_SOURCE_DIR}/manual/*.h
     ${CMAKE_SOURCE_DIR}/resources/*.h
     ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.c
     ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h)
if(CLANG_FORMAT_EXE)
    add_custom_target(format COMMAND ${CLANG_FORMAT_EXE} -i ${VEK_FORMAT_SOURCES}
                      COMMENT "Formatting sources with clang-format")
endif()
