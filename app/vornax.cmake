target_sources(Vornax PRIVATE app/vornax/Vornax.cpp)
target_include_directories(Vornax PUBLIC ${CMAKE_SOURCE_DIR})
