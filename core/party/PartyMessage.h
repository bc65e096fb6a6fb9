#pragma once

#include "core/boards/BoardDefinition.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// What party members send each other, as the sealed payload carries it (PartyCodec.h turns it into
// bytes and back). Times in here are relative to the sender's send instant, or readings of the sender's
// own clock: nothing in a message is a moment on the receiver's clock. PartySlotReport.h has the same
// slots with times on the receiver's clock, which is what PartyInbox hands on.
//
// Units: milliseconds for times, seconds for the "- 10 초" correction (as the board keeps it).

// Which board a message is about. The numbers are on the wire.
enum class PartyBoard : std::uint8_t
{
    Hyulpoong = 1, // 혈풍사막, 9 slots
    Buyodo = 2,    // 부유도, 6 slots
};

// What a message is. The numbers are on the wire.
enum class PartyMessageKind : std::uint8_t
{
    Operation = 1,  // the slots one or more operations touched, as they left them (live, never retained)
    BoardState = 2, // every slot of a board the sender knows an operation of (live, never retained)
    Hello = 3,      // a member is here (on joining, and in answer to a joiner's hello)
    Leave = 4,      // a member leaves (also its last-will message)
};

// A member's id: the public half of its signing key (PartySigningKey, Ed25519), made afresh on every
// join, so that its message counter can start at 1 with nothing stored. Every message is signed by its
// id's secret half, so no other member can send in its name. Never all zero.
using PartySenderId = std::array<std::uint8_t, 32>;

// One slot as a message carries it.
struct PartyWireSlot
{
    int key = 0; // 1 .. slot count of the board
    bool running = false;
    bool killed = false; // the Killed mark (부유도's birds)
    // Running: the due moment less the send instant (negative once overdue). Not running: 0.
    std::int32_t remainingMs = 0;
    // The "- 10 초" mark: 0 or a negative multiple of 10 seconds.
    std::int32_t correction = 0;
    // The send instant less the moment the operation that left the slot so was done.
    std::uint32_t doneAgoMs = 0;

    bool operator==(const PartyWireSlot&) const = default;
};

struct PartyMessage
{
    PartyMessageKind kind = PartyMessageKind::Hello;
    PartySenderId sender{};
    std::uint32_t counter = 0; // per sender, 1 for its first message of a join, then one up per message
    std::int64_t sentAtMs = 0; // the sender's clock at sending, as milliseconds since 1970 (PartyClock)
    std::string nickname;      // isValidPartyNickname()

    // Operation and BoardState only:
    PartyBoard board = PartyBoard::Hyulpoong;
    std::vector<PartyWireSlot> slots; // in ascending key order, each key at most once

    // Hello only: the sender has just joined and asks who is there (each member answers with a Hello).
    bool asksForReplies = false;
    // Hello only: a random number the sender wants to see answered (0: none), and the number of another
    // member's Hello that this one answers (0: none). A Hello that answers a number its receiver drew a
    // moment ago was sealed after that moment: no recording can be one (PartyInbox).
    std::uint64_t challenge = 0;
    std::uint64_t answers = 0;

    bool operator==(const PartyMessage&) const = default;
};

// ---- limits every message is checked against ----

constexpr std::size_t kPartyMaxNicknameBytes = 48; // 16 Hangul syllables
// Nothing longer is even read. Every valid message is 310 bytes sealed (kPartySealedBytes).
constexpr std::size_t kPartyMaxPayloadBytes = 320;
// A running slot may be this far overdue; the session file keeps no older due moment either.
constexpr std::int32_t kPartyMaxOverdueMs = 86'400'000;
// Added to a board's longest respawn to bound remaining times.
constexpr std::int32_t kPartyRemainingMarginMs = 60'000;
// The oldest operation a slot may report: a day, as the session file.
constexpr std::uint32_t kPartyMaxDoneAgoMs = 86'400'000;
// The largest "- 10 초" correction, in seconds (8640 shifts).
constexpr std::int32_t kPartyMaxCorrection = 86'400;
// Clock readings outside 2020-01-01 .. 2200-01-01 are no clock.
constexpr std::int64_t kPartyMinClockMs = 1'577'836'800'000;
constexpr std::int64_t kPartyMaxClockMs = 7'258'118'400'000;

bool isPartyBoard(std::uint8_t value);
// The board file a wire board byte stands for.
const BoardDefinition& partyBoardDefinition(PartyBoard board);
int partySlotCount(PartyBoard board);
// The longest time from a kill to the monster's return on the board, in seconds: 899 on 혈풍사막,
// 1020 on 부유도 (월각수 and 수호신장's restart).
std::int32_t partyLongestRespawnSeconds(PartyBoard board);
// The largest remainingMs a running slot of the board may carry.
std::int32_t partyMaxRemainingMs(PartyBoard board);

// A nickname that may travel and be shown: valid UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF), at most kPartyMaxNicknameBytes, and no control character (C0, DEL, C1), line or
// paragraph separator, byte-order mark or bidirectional formatting character, so that a status line
// that shows it shows only it. Empty is valid.
bool isValidPartyNickname(std::string_view nickname);

// MQTT topics under a party's prefix (PartyKey::topicPrefix()):
//   <prefix>/op         operations, live
//   <prefix>/state/1    혈풍사막's whole state, live; <prefix>/state/2 부유도's
//   <prefix>/presence   hellos and leaves, live; the last will goes here
// Subscribe to <prefix>/#. The topic only routes: what a message is, is read from its sealed kind.
std::string partyTopic(std::string_view prefix, PartyMessageKind kind,
                       PartyBoard board = PartyBoard::Hyulpoong);

} // namespace vek
