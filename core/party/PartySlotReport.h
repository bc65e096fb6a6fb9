#pragma once

#include "core/party/PartyMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vek {

// Slots with their times on this member's own clock (PartyClock, milliseconds since 1970). PartyInbox
// turns received messages into these; PartyMerge keeps them; PartySender turns them back into times
// relative to a send instant.

// What a slot shows, as a board would be told to show it.
struct PartySlotState
{
    bool running = false;
    std::int64_t dueAtMs = 0;    // running: when the monster is due; else 0
    bool killed = false;         // the Killed mark
    std::int32_t correction = 0; // seconds: 0 or a negative multiple of 10, the "- 10 초" mark

    bool operator==(const PartySlotState&) const = default;
};

// One slot and the moment the operation that left it so was done.
struct PartySlotReport
{
    int key = 0; // 1 .. slot count
    PartySlotState state;
    std::int64_t doneAtMs = 0;

    bool operator==(const PartySlotReport&) const = default;
};

// What one accepted message says about one board.
struct PartyBoardReports
{
    PartyBoard board = PartyBoard::Hyulpoong;
    PartySenderId sender{};
    std::uint32_t counter = 0;          // the message's: orders what one sender says about a slot
    std::string nickname;               // checked by isValidPartyNickname(); for the status line's events
    std::vector<PartySlotReport> slots; // ascending keys
};

} // namespace vek
