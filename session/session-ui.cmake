# One overlay at a time, through a local socket.
find_package(Qt6 REQUIRED COMPONENTS Network)
target_sources(vekui PRIVATE ${CMAKE_SOURCE_DIR}/app/SingleInstance.cpp)
target_link_libraries(vekui PUBLIC Qt6::Network)
