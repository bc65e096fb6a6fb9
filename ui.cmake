# Sources of the Qt user interface library.
target_sources(vekui PRIVATE
    app/Resources.cpp
    resources/art.qrc
    resources/sounds.qrc
)
set_target_properties(vekui PROPERTIES AUTORCC ON)
target_link_libraries(vekui PUBLIC vekcore Vornax Qt6::Widgets Qt6::Multimedia ${X11_LIBRARIES})
target_include_directories(vekui PUBLIC ${CMAKE_SOURCE_DIR})
include(${CMAKE_SOURCE_DIR}/settings/sounds-ui.cmake OPTIONAL)
