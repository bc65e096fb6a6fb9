#pragma once

#include "core/boards/BoardDefinition.h"
#include "core/boards/BoardFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vek {

// The built-in boards' files, in tab order, as the program embeds them (generated from
// resources/boards/ at build time).
struct BuiltinBoardFile
{
    const char* fileName;
    std::string_view text;
};
const std::vector<BuiltinBoardFile>& builtinBoardFiles();

// Every board the overlay shows, in tab order: the built-in ones, then each good file of the board
// folders. A file that cannot be used is listed with its problems and costs no other board anything.
class BoardCatalog
{
public:
    struct Board
    {
        std::shared_ptr<const BoardDefinition> definition;
        std::filesystem::path file; // empty for a built-in board
        std::string digest;         // of the rules: what the party compares (hex)
    };
    struct FileProblems
    {
        std::filesystem::path file; // a built-in board's file name alone
        std::vector<BoardFileProblem> problems;
    };

    // The built-in boards only. Their pictures are the program's own: not checked here.
    static BoardCatalog builtin();
    // The built-in boards, then the files of `folders` in that order: the first folder wins over a
    // later one that holds a file of the same name (a player's copy of a guild's board), each folder in
    // the order of its file names. Only "*.toml" files count; at most kMostBoards boards in all.
    static BoardCatalog load(const std::vector<std::filesystem::path>& folders);

    // Adds the board of `file` (or its problems) after those already there.
    void addFile(const std::filesystem::path& file);

    const std::vector<Board>& boards() const { return m_boards; }
    const std::vector<FileProblems>& problems() const { return m_problems; }
    const Board* find(std::string_view id) const;
    int indexOf(std::string_view id) const;

    static constexpr std::size_t kMostBoards = 32;

private:
    void add(BoardFileResult result, const std::filesystem::path& file, bool isBuiltin);

    std::vector<Board> m_boards;
    std::vector<FileProblems> m_problems;
};

// The built-in boards, read once.
const BoardCatalog& builtinBoards();

// Where the player's and the guilds' board files are looked for, first to last:
// $XDG_DATA_HOME/vekdozov2/boards (~/.local/share/vekdozov2/boards), then vekdozov2/boards in each of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share). Relative entries are ignored, as the XDG rule says.
std::vector<std::filesystem::path> boardFolders(const char* dataHome, const char* dataDirs,
                                                const std::string& home);
std::vector<std::filesystem::path> boardFolders();

} // namespace vek
