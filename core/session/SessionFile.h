#pragma once

#include "core/boards/BoardSession.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vek {

// The window's top-left corner on the screen, frame included.
struct WindowPlace
{
    int x = 0;
    int y = 0;

    bool operator==(const WindowPlace&) const = default;
};

// Everything "Vek Timer Session.ini" keeps: every board's timers, the window's place and the tab last
// shown.
struct Session
{
    // Tab positions, as the main window numbers them: the settings page, then the boards in order.
    static constexpr int kSettingsTab = 0;
    static constexpr int kLastTab = 64;

    // By board id. The built-in boards are always there (empty until they hold something); a board
    // whose file is gone for now keeps its timers here for when it comes back.
    Session();
    std::map<std::string, BoardSession, std::less<>> boards;
    std::optional<WindowPlace> window;
    int tab = kSettingsTab;

    // The board's part; added, empty, when there is none yet. The const one reads an empty part then.
    BoardSession& board(std::string_view id);
    const BoardSession& board(std::string_view id) const;
    const BoardSession* findBoard(std::string_view id) const;
    bool operator==(const Session&) const = default;
};

// The file, in the INI look of the settings file beside it, and every line of it checked:
//
//   [VekTimerSession]
//   Version=1
//   Tab=1
//   Window=120,340
//   [Hyulpoong]
//   MinusTen=0
//   AlarmOwedSince=1765861234
//   Slot=5,1765862133,-10        key, due moment (seconds since the epoch), correction
//   [Buyodo]
//   MinusTen=0
//   Killed=1
//   Slot=4,1765862133,0
//   [Desert-3]
//   MinusTen=0
//   Slot=2,1765862400,0
//   [End]
//
// A board's section is its id with the first letter upper-case. The built-in boards' sections come
// first, in the catalog's order, always; then the section of each other board that holds something,
// in the order of the ids. Each section stands once; Version, Tab and MinusTen are required, Window and
// AlarmOwedSince optional, Slot and Killed repeat, one per key, in key order. The last line is "[End]",
// so a file cut anywhere is told from a whole one. Lines end in LF. Without boards of the player's own
// the file is what it always was.
std::string formatSession(const Session& session);

// The session of a whole, well-formed file; otherwise nothing, with `why` saying what was wrong (in
// English, for tests and logs). Unknown keys, repeated keys, numbers out of range, keys a board does
// not have, positive corrections, a missing "[End]" or anything after it: the file is not used at all.
std::optional<Session> parseSession(std::string_view text, std::string* why = nullptr);

} // namespace vek
