#pragma once

#include "core/party/PartyEvent.h"
#include "core/party/PartyInbox.h"
#include "core/party/PartyKey.h"
#include "core/party/PartyMerge.h"
#include "core/party/PartySender.h"
#include "core/party/TokenBucket.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vek {

// A message for the broker: QoS 1, live (nothing of the party is kept on the broker).
struct PartyPublication
{
    std::string topic;
    std::vector<std::uint8_t> payload;

    // What it carries, so that one the broker could not be handed is tried again (notPublished).
    PartyMessageKind kind = PartyMessageKind::Hello;
    bool asksForReplies = false;
    std::uint64_t answers = 0; // a Hello's (PartyMessage::answers)
    bool answerWithChallenge = false;
    PartyBoard board = PartyBoard::Hyulpoong;
    std::vector<PartySlotReport> slots; // an Operation's
};

// What a received payload, or the passing of time, asks of the program.
struct PartyDelivery
{
    // For the boards (PartyBoardLink::applyRemote on the boards' thread), in this order.
    std::vector<PartyBoardReports> reports;
    // Members who came or went.
    std::vector<PartyEvent> events;
};

// This member's side of a joined party, between the boards' merges and the broker: what to publish when,
// and what each received payload means. The connection (platform/mqtt) only carries bytes and says when it
// is connected; everything else is decided here, so it can be tested without a broker.
//
// Publishing, only while connected:
//   - on (re)connecting, a Hello that asks the members here to answer, with a challenge;
//   - the answers the inbox asks for (PartyInboxResult::answer; the handshake is in PartyInbox.h), at most
//     kMaxAnswersWaiting waiting, and after them each board's whole merged state (sendBoards): members
//     learn the boards from each other, live, since nothing kept on the broker can be told from a
//     recording; the Hellos go before anything else, as a receiver takes nothing from a sender it has
//     not heard;
//   - the slots of the player's operations as soon as the merge marks them unsent, all of a board's in
//     one Operation message, each slot with its own time: presses made while the broker was away go out
//     when it is back, with their times kept;
//   - each board's whole merged state kStateDelayMs after the last operation sent of it (so a run of
//     presses makes one), and kStateAfterJoinMs after (re)connecting, once the members' answers have come
//     in and been merged: the members here then have what this member's own board held. A board with no
//     known slot is not sent.
// Every message counts against a send budget of kSendBurst at once and kSendPerSecond a second, under what
// receivers accept of one sender (PartyInbox::kRateBurst, kRatePerSecond); what waits for the budget is
// not lost: unsent slots stay marked in the merge, a due state stays due.
//
// Units: milliseconds on this member's party clock. Not thread-safe: the party thread only (the merges it
// shares with the boards are).
class PartyChannel
{
public:
    static constexpr std::int64_t kStateDelayMs = 1000;
    static constexpr std::int64_t kStateAfterJoinMs = 6000;
    static constexpr int kSendBurst = 8;
    static constexpr int kSendPerSecond = 4;
    static constexpr std::size_t kMaxAnswersWaiting = 16;

    // An invalid nickname goes out empty (PartySender). A new signing key is made for every channel, as
    // one is made for every join; tests hand in one of their own.
    PartyChannel(const PartyKey& key, std::string nickname,
                 PartySigningKey signer = PartySigningKey::generate());

    const PartySenderId& id() const { return m_sender.id(); }
    // The party's view of each board, which the boards' links share (PartyBoardLink::attach).
    const std::shared_ptr<PartyMerge>& merge(PartyBoard board) const { return m_merges[indexOf(board)]; }
    // What to subscribe to: "<prefix>/#".
    std::string subscription() const;
    // A Leave for the connection's last will, sealed now (receivers take a Leave whatever its age).
    PartyPublication lastWill(std::int64_t nowMs);
    // A Leave for an orderly goodbye.
    PartyPublication leave(std::int64_t nowMs);

    // The broker took us in (after the subscription was asked for), or the connection is gone.
    void connected(std::int64_t nowMs);
    void disconnected();
    bool isConnected() const { return m_connected; }

    PartyDelivery receive(std::span<const std::uint8_t> payload, bool retained, std::int64_t nowMs);
    // What is due by now: while connected, the messages to publish, in order.
    struct Tick
    {
        std::vector<PartyPublication> publications;
    };
    Tick tick(std::int64_t nowMs);
    // A publication of tick() that the connection could not hand to the broker: what it carried is due
    // again (an Operation's slots unsent in their merge, a state due, a hello owed). A Leave is not.
    void notPublished(const PartyPublication& publication, std::int64_t nowMs);
    // When tick() has something to do next, asked right after tick(): empty when nothing is waiting.
    std::optional<std::int64_t> nextWakeAtMs(std::int64_t nowMs) const;

    const PartyInbox& inbox() const { return m_inbox; }

private:
    static constexpr int kBoards = 2;
    static int indexOf(PartyBoard board) { return board == PartyBoard::Hyulpoong ? 0 : 1; }
    static PartyBoard boardAt(int index) { return index == 0 ? PartyBoard::Hyulpoong : PartyBoard::Buyodo; }
    bool pendingWork() const;

    PartySender m_sender;
    PartyInbox m_inbox;
    std::string m_prefix;
    std::array<std::shared_ptr<PartyMerge>, kBoards> m_merges;
    std::array<std::optional<std::int64_t>, kBoards> m_stateDueAt;
    TokenBucket m_budget{kSendBurst, kSendPerSecond};
    bool m_connected = false;
    bool m_helloAsking = false;
    struct Answer
    {
        std::uint64_t challenge = 0;
        bool withChallenge = false;
    };
    std::deque<Answer> m_answers;
};

} // namespace vek
