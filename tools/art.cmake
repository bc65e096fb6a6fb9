# The generator of the program's icons and pictures. Normal builds skip it; after a change run
#   cmake --build <dir> --target vek-make-art && <dir>/vek-make-art <repo>/resources
# and commit the PNG and SVG files it rewrites. The scalable icon needs Qt SVG (qt6-svg-dev, in the
# test set of tools/setup.sh); without it there is no generator target.
if(TARGET Qt6::Gui)
    find_package(Qt6 QUIET COMPONENTS Svg)
endif()
if(TARGET Qt6::Svg)
    add_executable(vek-make-art EXCLUDE_FROM_ALL
        ${CMAKE_SOURCE_DIR}/tools/make-art/main.cpp
        ${CMAKE_SOURCE_DIR}/tools/make-art/ArtKit.cpp
        ${CMAKE_SOURCE_DIR}/tools/make-art/IconArt.cpp
        ${CMAKE_SOURCE_DIR}/tools/make-art/PictureArt.cpp
        ${CMAKE_SOURCE_DIR}/tools/make-art/ManualArt.cpp
    )
    target_include_directories(vek-make-art PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(vek-make-art PRIVATE Qt6::Gui Qt6::Svg)
    set_target_properties(vek-make-art PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
