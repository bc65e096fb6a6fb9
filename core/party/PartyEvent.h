#pragma once

#include "core/party/PartyMessage.h"

#include <cstdint>
#include <string>

namespace vek {

// Something another member did, as the party's status lines list it.
struct PartyEvent
{
    enum class Kind : std::uint8_t
    {
        Joined,
        Left,
        Started, // a slot runs, from a start or a restart
        Shifted, // a running slot moved by "- 10 초"
        Cleared,
        Killed, // a slot at rest with the Killed mark
    };

    Kind kind = Kind::Joined;
    std::int64_t atMs = 0; // when, on this member's party clock (PartyClock)
    std::string nickname;  // as received: isValidPartyNickname()
    // Slot events only.
    PartyBoard board = PartyBoard::Hyulpoong;
    int key = 0;

    bool operator==(const PartyEvent&) const = default;
};

// One line, with the local time of the event: "22:01:13 철수: 혈풍사막 3 시작", "22:01:13 영희 들어옴". A
// member without a nickname is "이름 없는 멤버". The nickname is the only received text in it, and it is
// checked.
std::string partyEventText(const PartyEvent& event);

} // namespace vek
