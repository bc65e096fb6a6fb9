#pragma once

#include "core/boards/BoardSession.h"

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

// Everything "Vek Timer Session.ini" keeps: both boards, the window's place and the tab last shown.
struct Session
{
    static constexpr int kHyulpoongSlots = 9;
    static constexpr int kBuyodoSlots = 6;
    // Tab positions, as the main window numbers them.
    static constexpr int kSettingsTab = 0;
    static constexpr int kHyulpoongTab = 1;
    static constexpr int kBuyodoTab = 2;

    BoardSession hyulpoong;
    BoardSession buyodo;
    std::optional<WindowPlace> window;
    int tab = kSettingsTab;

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
//   [End]
//
// The sections stand in this order, each once; Version, Tab and MinusTen are required, Window and
// AlarmOwedSince optional, Slot and Killed repeat, one per key, in key order. The last line is "[End]",
// so a file cut anywhere is told from a whole one. Lines end in LF.
std::string formatSession(const Session& session);

// The session of a whole, well-formed file; otherwise nothing, with `why` saying what was wrong (in
// English, for tests and logs). Unknown keys, repeated keys, numbers out of range, keys a board does
// not have, positive corrections, a missing "[End]" or anything after it: the file is not used at all.
std::optional<Session> parseSession(std::string_view text, std::string* why = nullptr);

} // namespace vek
