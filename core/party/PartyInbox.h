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
    Accepted,     // see PartyInboxResult
    Undecodable,  // the size, the format or the schema (PartyInboxResult::decodeError says which)
    AnotherParty, // not sealed with our key (see receive(): never another party's honest message)
    OwnEcho,      // our own message, back from the broker
    Replayed,     // a counter of this sender seen before, too far behind to tell, or sent before its Hello
    RateLimited,  // more than its sender, or the party as a whole, may send (see PartyInbox)
    PartyFull,    // a newcomer while kMaxMembers are here, or more came lately than kNewMembersPerMinute
    TooOld,       // came later after it was sent than any network delays a message
    UnexpectedRetained, // something the broker kept: nothing is acted on unless it comes live
    UnknownSender,      // an Operation, a state or a Leave from nobody heard, or a Hello of no use
    Challenged,         // a Hello that asks, from nobody heard: answered with a challenge, nothing more
};
constexpr int kPartyVerdictCount = int(PartyVerdict::Challenged) + 1;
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
    // Set once the message opened:
    PartyMessageKind kind = PartyMessageKind::Hello;
    PartySenderId sender{};
    std::string nickname; // isValidPartyNickname()
    // Accepted Operations and states: what to hand to the board's PartyMerge, times on our clock.
    std::vector<PartyBoardReports> boards;
    Presence presence = Presence::None;
    // A Hello to send back, answering this challenge (0: none). To a Hello that asks (a member joins or
    // comes back): with a challenge of ours (answerWithChallenge). To a Hello that answered one of ours
    // with a challenge: the last word, without one. Either way followed by the boards' states
    // (sendBoards), which the other has not had.
    std::uint64_t answer = 0;
    bool answerWithChallenge = false;
    bool sendBoards = false;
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
// A message that any member sealed can be captured from the broker and sent again, later, by anyone; so
// what a message says is only acted on where this member can tell that it was sent just now:
//   - Nothing the broker kept (retained) is acted on: it may be any message of the past. Members send
//     their boards' states live, in answer to a joiner's Hello (PartyChannel), and a joiner learns the
//     boards from the members who are there; what a member who left did lives on in their states.
//   - A sender is heard once a Hello of it answers a challenge this inbox drew (issueChallenge()) less
//     than kChallengeLifetimeMs ago: that Hello was sealed after the challenge was drawn, so it is no
//     recording. The handshake: a joiner's Hello asks, with a challenge; each member answers it with a
//     Hello that carries a challenge of its own (and then its boards); the joiner answers that with a
//     last Hello (and then its boards). A Hello that asks, from a sender not heard, gets only that answer
//     (Challenged), at most kStrangersBurst at once and kStrangersPerMinute a minute.
//   - A sender's clock may be off by any amount (a hardware clock that keeps local time is hours off).
//     The Hello that makes it heard gives the first sample of its offset (ClockOffsetEstimator), right
//     to within the time since the challenge was drawn; each live message after it adds one.
//   - From a sender heard, a message is taken once a counter (ReplayWindow), with a counter after that
//     first Hello's (else Replayed), and no more than kMaxLiveDelayMs later than the sender's fastest
//     recent message shows a message takes (else TooOld). An Operation or a state is placed by the
//     offset its earlier messages showed: its send instant on our clock is its clock reading less the
//     offset, never later than its arrival, so it is placed at the moment it was sent.
//   - A Leave is taken from a member who is here, once a counter; it only takes it off the list until it
//     speaks again (a last will is sealed at connecting, so its time says nothing).
// Each slot's times come out as dueAt = send instant + remaining, doneAt = send instant - done-ago.
//
// Floods (a member can draw a new sender id for every message): each sender gets kRateBurst messages at
// once and kRatePerSecond a second; the party as a whole kPartyBurst Operations and states at once and
// kPartyPerSecond a second, of which a sender whose Hello came less than kNewcomerMs ago may take only
// the upper half, so that the members who were here keep the rest; at most kNewMembersBurst newcomers at
// once and kNewMembersPerMinute a minute; at most kMaxMembers senders remembered, and a newcomer only
// takes the place of one that left (or went silent on a reconnection) and was heard from longest ago,
// never of a member here. What is refused costs no memory. Nothing received is logged or kept but the
// nickname, which is checked.
//
// Recommended for the connection: a clean session (a persistent one would deliver queued messages as
// live ones, late), and <prefix>/# subscribed.
//
// Units: milliseconds on this member's clock (PartyClock). Not thread-safe: the party thread only. One
// inbox per join.
class PartyInbox
{
public:
    // A real network's worst delay of a live message, with a TCP connection stalling and resending.
    static constexpr std::int64_t kMaxLiveDelayMs = 30 * 1000;
    static constexpr int kRateBurst = 10;
    static constexpr int kRatePerSecond = 5;
    static constexpr int kPartyBurst = 40;
    static constexpr int kPartyPerSecond = 20;
    static constexpr std::int64_t kNewcomerMs = 60 * 1000;
    static constexpr std::size_t kMaxMembers = 64;
    static constexpr int kNewMembersBurst = int(kMaxMembers);
    static constexpr int kNewMembersPerMinute = 32;
    static constexpr int kStrangersBurst = 16;
    static constexpr int kStrangersPerMinute = 16;
    static constexpr std::int64_t kChallengeLifetimeMs = 60 * 1000;
    static constexpr std::size_t kChallengesKept = 16;

    PartyInbox(const PartyKey& key, const PartySenderId& self);

    PartyInboxResult receive(std::span<const std::uint8_t> payload, bool retained, std::int64_t receivedAtMs);
    // A fresh random challenge for a Hello about to be sealed (never 0); the last kChallengesKept drawn
    // are answerable for kChallengeLifetimeMs.
    std::uint64_t issueChallenge(std::int64_t nowMs);

    // The members here (a Hello came from them and no Leave since), in id order.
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
        std::uint32_t helloCounter = 0; // the first Hello's: what it sent before is not taken
        std::int64_t joinedAtMs = 0;
        std::int64_t lastHeardAtMs = 0;
        bool present = false;
        bool wasPresent = false; // present until forgetPresence(), not heard from since
    };

    PartyInboxResult finish(PartyInboxResult result, PartyVerdict verdict);
    bool isOurChallenge(std::uint64_t challenge, std::int64_t nowMs) const;
    // The record of a sender whose Hello came now, made if the party has room for it; null if not.
    Sender* newcomer(const PartySenderId& id, std::int64_t nowMs);
    static PartyBoardReports onOurClock(const PartyMessage& message, std::int64_t sendInstantMs);

    PartyKey m_key;
    PartySenderId m_self;
    std::map<PartySenderId, Sender> m_senders;
    TokenBucket m_partyRate{kPartyBurst, kPartyPerSecond};
    TokenBucket m_newMembers{kNewMembersBurst, kNewMembersPerMinute, 60 * 1000};
    TokenBucket m_strangers{kStrangersBurst, kStrangersPerMinute, 60 * 1000};
    struct Challenge
    {
        std::uint64_t value = 0;
        std::int64_t issuedAtMs = 0;
    };
    std::array<Challenge, kChallengesKept> m_challenges{};
    std::size_t m_nextChallenge = 0;
    std::array<std::uint64_t, kPartyVerdictCount> m_counts{};
};

} // namespace vek
