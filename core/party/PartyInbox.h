#pragma once

#include "core/party/ClockOffsetEstimator.h"
#include "core/party/PartyCodec.h"
#include "core/party/PartyKey.h"
#include "core/party/PartySlotReport.h"
#include "core/party/ReplayWindow.h"
#include "core/party/TokenBucket.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vek {

// Why a received payload was, or was not, acted on.
enum class PartyVerdict : std::uint8_t
{
    Accepted,           // see PartyInboxResult
    Pending,            // a retained board state, held until its sender's clock is known
    Undecodable,        // the size, the format or the schema (PartyInboxResult::decodeError says which)
    AnotherParty,       // not sealed with our key (see receive(): never another party's honest message)
    OwnEcho,            // our own message, back from the broker
    Replayed,           // a counter of this sender seen before, or too far behind to tell
    RateLimited,        // the sender sent more than kRateBurst at once or kRatePerSecond a second
    ClockOutOfRange,    // the sender's clock reading is further from ours than any member's may be
    TooOld,             // sent longer ago than a message of its kind is acted on
    UnexpectedRetained, // only a board state may come retained
    UnknownSender,      // a Leave from nobody who is here
};
constexpr int kPartyVerdictCount = int(PartyVerdict::UnknownSender) + 1;
// A fixed English name ("RateLimited").
const char* partyVerdictName(PartyVerdict verdict);

struct PartyInboxResult
{
    enum class Presence
    {
        None,
        Joined, // the sender was not among the members and now is
        Left,   // the sender left (its Leave or last will)
    };

    PartyVerdict verdict = PartyVerdict::Undecodable;
    PartyDecodeError decodeError = PartyDecodeError::None;
    // Set from Accepted or Pending on (OwnEcho, Replayed ... set them too):
    PartyMessageKind kind = PartyMessageKind::Hello;
    PartySenderId sender{};
    std::string nickname; // isValidPartyNickname()
    // What to hand to the boards' PartyMerge, in this order: this message's slots, and retained states
    // of this sender that were waiting for its clock. Times on our clock.
    std::vector<PartyBoardReports> boards;
    Presence presence = Presence::None;
    // The sender has just joined and asks who is here: send a Hello (not asking) back.
    bool replyHello = false;
};

// A member as the status line shows it.
struct PartyMember
{
    PartySenderId id{};
    std::string nickname;
    std::int64_t lastHeardAtMs = 0;
    std::optional<std::int64_t> clockOffsetMs; // its clock less ours, once a live message came
};

// Every payload the broker delivers goes through here: decrypt-or-drop, the schema, then the rules of
// acceptance, and what passes comes out with its times on our clock, ready for PartyMerge.
//
// In order: the size and the seal (PartyCodec.h); what does not open is dropped and only counted, never
// shown: the topics come from the key (PartyKey), so a member with another passphrase publishes on other
// topics, and what fails to open here is an outsider's or a broken client's, which a status line would
// only hand every member as a false hint that someone typed another passphrase; our own id (the broker echoes
// what we send); only BoardState may come retained; a Leave is taken from a member who is here, whatever its
// age (a last will is sealed at connecting); each sender's counters are taken once (ReplayWindow); a sender's
// messages are acted on at most kRateBurst at once and kRatePerSecond a second (TokenBucket); then the times:
//   - live: the sender's clock may differ from ours by at most kMaxClockSkewMs; a message that came
//     more than kMaxLiveDelayMs later than the sender's fastest recent one is too old. Each live message
//     is a sample of the sender's clock offset (ClockOffsetEstimator) and is placed on our clock with
//     the estimate: the send instant is its clock reading less the offset.
//   - retained: sent at most kMaxRetainedAgeMs ago by the sender's clock as far as it can be told.
//     Its send instant needs the sender's offset, which only live messages give: a retained state from
//     a sender with no estimate yet is held (Pending) until a live message of that sender comes (a
//     joiner's Hello asks each member to answer with one), then released with that message; after
//     kPendingWaitMs with none (its sender has gone), releaseOverdue() releases it trusting the sender's
//     clock, which is then right to the degree that clock is. Either way, a held state that turns out
//     to have been sent more than kMaxRetainedAgeMs before it came is dropped, never released.
// Each slot's times come out as dueAt = send instant + remaining, doneAt = send instant - done-ago.
//
// Limits: at most kMaxSenders senders are remembered (the one heard from longest ago is forgotten);
// one held retained state per board. Nothing received is logged or kept but the nickname, which is
// checked. A sender that can seal messages (a member) is trusted with what it says of the slots; a
// replay of one of its messages that this inbox has not seen (it was started after the message was
// sent) and that arrives within the skew allowance is taken once, as the merge rule then decides.
//
// Recommended for the connection: a clean session (a persistent one would deliver queued messages as
// live ones, late), and <prefix>/# subscribed.
//
// Units: milliseconds on this member's clock (PartyClock). Not thread-safe: the party thread only. One
// inbox per join.
class PartyInbox
{
public:
    static constexpr std::int64_t kMaxClockSkewMs = 90 * 60 * 1000;
    static constexpr std::int64_t kMaxLiveDelayMs = 10 * 60 * 1000;
    static constexpr std::int64_t kMaxRetainedAgeMs = 24 * 60 * 60 * 1000;
    static constexpr std::int64_t kPendingWaitMs = 5000;
    static constexpr int kRateBurst = 10;
    static constexpr int kRatePerSecond = 5;
    static constexpr std::size_t kMaxSenders = 256;

    PartyInbox(const PartyKey& key, const PartySenderId& self);

    PartyInboxResult receive(std::span<const std::uint8_t> payload, bool retained, std::int64_t receivedAtMs);
    // Held retained states whose sender stayed silent for kPendingWaitMs, placed on our clock by its
    // clock reading. Call at nextReleaseAtMs().
    std::vector<PartyBoardReports> releaseOverdue(std::int64_t nowMs);
    std::optional<std::int64_t> nextReleaseAtMs() const;

    // The members here (a live message came from them and no Leave since), in id order.
    std::vector<PartyMember> members() const;
    // On (re)connecting: every member counts as gone until it speaks again (the Hello that follows asks
    // them to), so one whose Leave was lost while the broker was away is not listed for ever. Replay
    // windows and clock offsets stay; a member that speaks again is not reported as joined again.
    void forgetPresence();

    // How many payloads got each verdict since the inbox was made.
    std::uint64_t count(PartyVerdict verdict) const { return m_counts[std::size_t(verdict)]; }

private:
    struct Sender
    {
        std::string nickname;
        ReplayWindow replays;
        TokenBucket rate{kRateBurst, kRatePerSecond};
        ClockOffsetEstimator clock;
        std::int64_t lastHeardAtMs = 0;
        bool present = false;
        bool wasPresent = false; // present until forgetPresence(), not heard from since
    };
    struct Held
    {
        PartyMessage message;
        std::int64_t receivedAtMs = 0;
    };

    PartyInboxResult finish(PartyInboxResult result);
    Sender& senderRecord(const PartySenderId& id, std::int64_t nowMs);
    static PartyBoardReports onOurClock(const PartyMessage& message, std::int64_t sendInstantMs);

    PartyKey m_key;
    PartySenderId m_self;
    std::map<PartySenderId, Sender> m_senders;
    std::vector<Held> m_held; // at most one per board
    std::array<std::uint64_t, kPartyVerdictCount> m_counts{};
};

} // namespace vek
