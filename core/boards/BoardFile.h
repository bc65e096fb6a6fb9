#pragma once

#include "core/boards/BoardDefinition.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// A board file: one board in TOML, `schema = 1` at its top. A file may come from anyone in a guild, so
// everything in it is checked before the board is built, and a file with any problem gives no board at
// all, never part of one. What a file may hold is written in the README ("나만의 보드") and in
// packaging/boards/example.toml; the two built-in boards are files of it too (BuiltinBoards.h).

constexpr int kBoardSchema = 1;
constexpr std::size_t kBoardFileMaxBytes = 64 * 1024;

// One thing wrong with a file, where it is (line and column from 1; 0 when it is about the whole file).
struct BoardFileProblem
{
    int line = 0;
    int column = 0;
    std::string text; // in Korean, for the board's author

    // "12행 9열: `after`가 가리키는 슬롯 `dragon`이 없습니다", or the text alone without a place.
    std::string message() const;
    bool operator==(const BoardFileProblem&) const = default;
};

struct BoardFileResult
{
    std::optional<BoardDefinition> board; // set only when there is no problem
    std::vector<BoardFileProblem> problems;
};

// Says what is wrong with the picture of this name (already known to be a plain file name), or nothing
// when it is one the page can show.
using PictureCheck = std::function<std::optional<std::string>(const std::string& name)>;

// Reads a board from the text of a file. Pictures are checked with `pictures`; with none, a file that
// names a picture is refused.
BoardFileResult readBoardText(std::string_view text, const PictureCheck& pictures = {});

// Reads the file at `path`; its pictures must be PNG or JPEG files in the same folder.
BoardFileResult readBoardFile(const std::filesystem::path& path);

// The check readBoardFile makes of a picture in `folder`: a regular file there, PNG or JPEG by its
// first bytes.
std::optional<std::string> checkPictureInFolder(const std::filesystem::path& folder, const std::string& name);

} // namespace vek
