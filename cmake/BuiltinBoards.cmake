# The built-in boards' files (resources/boards/), in tab order, written into one C++ source that embeds
# them as text (core/boards/BoardCatalog.h's builtinBoardFiles). The core and the fuzz project include
# this; the same files are installed for the player to read and copy.
set(VEK_BUILTIN_BOARDS hyulpoong buyodo)

# Writes the source into `out_dir` and names it in the variable `out_var`.
function(vek_builtin_boards_source source_dir out_dir out_var)
    set(text "// Generated from resources/boards/ by cmake/BuiltinBoards.cmake.\n")
    string(APPEND text "#include \"core/boards/BoardCatalog.h\"\n\nnamespace vek {\n\n")
    string(APPEND text "const std::vector<BuiltinBoardFile>& builtinBoardFiles()\n{\n")
    string(APPEND text "    static const std::vector<BuiltinBoardFile> files = {\n")
    foreach(board IN LISTS VEK_BUILTIN_BOARDS)
        set(file ${source_dir}/resources/boards/${board}.toml)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        file(READ ${file} board_text)
        string(APPEND text "        {\"${board}.toml\", R\"vekboard(${board_text})vekboard\"},\n")
    endforeach()
    string(APPEND text "    };\n    return files;\n}\n\n} // namespace vek\n")
    # Written only when it changed, so that a configure run rebuilds nothing.
    file(WRITE ${out_dir}/BuiltinBoardFiles.cpp.new "${text}")
    configure_file(${out_dir}/BuiltinBoardFiles.cpp.new ${out_dir}/BuiltinBoardFiles.cpp COPYONLY)
    set(${out_var} ${out_dir}/BuiltinBoardFiles.cpp PARENT_SCOPE)
endfunction()
