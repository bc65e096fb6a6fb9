/*
 * Builds the list of timer boards from the built-in texts and then from the .toml files of the
 * data folders. Built-in and file boards go through the same add step, which keeps a board or
 * records why it was refused, so one bad file does not stop the rest. Order decides conflicts:
 * whatever is added first keeps its id, and boardFolders() puts the user's folder ahead of the
 * system ones.
 */
#include "core/boards/BoardCatalog.h"

#include "core/desktop/HomeFolder.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sodium.h>

namespace vek {

namespace {

// Two boards count as the same when their canonicalRules() texts hash alike, however their files
// are written.
std::string digestOf(const BoardDefinition& board)
{
    const std::string rules = board.canonicalRules();
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(rules.data()), rules.size(),
                       nullptr, 0);
    // Two digits a byte and the closing NUL: 16 bytes need 33 characters.
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string quotedId(const std::string& id)
{
    return "`" + id + "`";
}

} // namespace

BoardCatalog BoardCatalog::builtin()
{
    BoardCatalog catalog;
    const PictureCheck ownPictures = [](const std::string&) { return std::optional<std::string>(); };
    for (const BuiltinBoardFile& file : builtinBoardFiles())
        catalog.add(readBoardText(file.text, ownPictures), file.fileName, true);
    return catalog;
}

const BoardCatalog& builtinBoards()
{
    static const BoardCatalog catalog = BoardCatalog::builtin();
    return catalog;
}

BoardCatalog BoardCatalog::load(const std::vector<std::filesystem::path>& folders)
{
    BoardCatalog catalog = builtin();
    // A file name seen in an earlier folder hides the same name in later ones, even when the
    // earlier file turns out to be unreadable as a board.
    std::set<std::filesystem::path> names;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        // A folder that is missing or cannot be opened sets the error at once and simply gives no
        // files.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() == ".toml" && it->is_regular_file(error))
                files.push_back(path);
        }
        // Directory listings come in no fixed order; sorting keeps the board order, and the winner
        // of a shared id, the same on every run.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files)
            if (names.insert(file.filename()).second)
                catalog.addFile(file);
    }
    return catalog;
}

void BoardCatalog::addFile(const std::filesystem::path& file)
{
    add(readBoardFile(file), file, false);
}

void BoardCatalog::add(BoardFileResult result, const std::filesystem::path& file, bool isBuiltin)
{
    if (!result.board) {
        m_problems.push_back({file, std::move(result.problems)});
        return;
    }
    BoardDefinition& board = *result.board;
    const std::string digest = digestOf(board);
    if (const Board* same = find(board.id)) {
        // The built-in boards are installed as files too, where the data folders are searched: such a
        // file is the board that is there already.
        if (same->file.empty() && same->digest == digest)
            return;
        const std::string where = same->file.empty() ? "기본 보드" : same->file.filename().string();
        m_problems.push_back(
            {file, {{0, 0, "id " + quotedId(board.id) + "는 이미 " + where + "에서 쓰였습니다"}}});
        return;
    }
    // Built-in boards count towards the limit too. The id check comes first, so an installed copy
    // of a built-in board is not reported when the list is full.
    if (m_boards.size() >= kMostBoards) {
        m_problems.push_back(
            {file, {{0, 0, "보드는 " + std::to_string(kMostBoards) + "개까지 쓸 수 있습니다"}}});
        return;
    }
    m_boards.push_back({std::make_shared<const BoardDefinition>(std::move(board)),
                        isBuiltin ? std::filesystem::path() : file, digest});
}

// The result points into m_boards, not to a copy; null when no board has the id.
const BoardCatalog::Board* BoardCatalog::find(std::string_view id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : &m_boards[std::size_t(index)];
}

int BoardCatalog::indexOf(std::string_view id) const
{
    for (std::size_t i = 0; i < m_boards.size(); ++i)
        if (m_boards[i].definition->id == id)
            return int(i);
    return -1;
}

std::vector<std::filesystem::path> boardFolders(const char* dataHome, const char* dataDirs,
                                                const std::string& home)
{
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path sub = std::filesystem::path("vekdozov2") / "boards";
    // A relative or empty path is passed over in favour of the home folder; with no home either,
    // only the system folders remain.
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.push_back(std::filesystem::path(dataHome) / sub);
    else if (!home.empty())
        folders.push_back(std::filesystem::path(home) / ".local" / "share" / sub);
    const std::string dirs =
        dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // The last entry has no colon, and the clamp turns npos into the length; otherwise end + 1
        // would wrap to 0 and the loop would never end. "/a::/b" gives "/a", an empty entry that
        // is skipped, and "/b", then start is 7, past the length 6.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string entry = dirs.substr(start, end - start);
        if (entry.starts_with('/'))
            folders.push_back(std::filesystem::path(entry) / sub);
        start = end + 1;
    }
    return folders;
}

std::vector<std::filesystem::path> boardFolders()
{
    return boardFolders(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), homeFolder());
}

} // namespace vek
