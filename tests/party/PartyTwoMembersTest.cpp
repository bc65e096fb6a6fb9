// Members wired as the program wires them (sender, inbox and a merge per board) through a small broker of
// this test: live messages with delays, an outage, and a recorder of what passed. Whatever their clocks
// say (hours off included), a timer shows the same remaining time on every board, within a second, also
// on one who joins after the member who pressed has left; what the recorder plays back changes nothing.
#include "core/party/PartyInbox.h"
#include "core/party/PartyMerge.h"
#include "core/party/PartySender.h"
#include "tests/party/PartyTestData.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace vek {
namespace {

using test::partyKey;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kW0 = test::kSomeMomentMs; // the world's time
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
// The issue allows a second; the broker's delays here are at most 150 ms.
constexpr std::int64_t kTolerance = 1000;

class Broker;

// One member: its clock is `skew` ahead of the world's.
class Member
{
public:
    Member(Broker& broker, std::string nickname, std::int64_t skew)
        : m_broker(broker), m_skew(skew), m_sender(partyKey(), std::move(nickname)),
          m_inbox(partyKey(), m_sender.id()), m_hyulpoong(PartyBoard::Hyulpoong, m_sender.id()),
          m_buyodo(PartyBoard::Buyodo, m_sender.id())
    {
    }

    std::int64_t now(std::int64_t world) const { return world + m_skew; }
    PartyMerge& merge(PartyBoard board) { return board == PartyBoard::Hyulpoong ? m_hyulpoong : m_buyodo; }
    PartyInbox& inbox() { return m_inbox; }

    void join(std::int64_t world);
    void leave(std::int64_t world);
    // A press on this member's board: the slots as the board left them, due `seconds` after now.
    void press(std::int64_t world, PartyBoard board, std::vector<std::pair<int, std::int32_t>> started,
               std::vector<int> killed = {});
    // Sends what is unsent, and the board's whole state.
    void flush(std::int64_t world);
    void receive(const Bytes& payload, std::int64_t world);

    // The slot's remaining time by this member's clock at a world moment; empty while it is not running.
    std::optional<std::int64_t> remaining(PartyBoard board, int key, std::int64_t world)
    {
        for (const PartySlotReport& slot : merge(board).snapshot()) {
            if (slot.key == key && slot.state.running)
                return slot.state.dueAtMs - now(world);
        }
        return std::nullopt;
    }
    std::optional<PartySlotState> slot(PartyBoard board, int key)
    {
        for (const PartySlotReport& slot : merge(board).snapshot()) {
            if (slot.key == key)
                return slot.state;
        }
        return std::nullopt;
    }

private:
    Broker& m_broker;
    std::int64_t m_skew;
    PartySender m_sender;
    PartyInbox m_inbox;
    PartyMerge m_hyulpoong;
    PartyMerge m_buyodo;
};

class Broker
{
public:
    // False while the broker is down: nothing is taken.
    bool publish(Bytes payload, std::int64_t world)
    {
        if (m_down)
            return false;
        recorded.push_back(payload);
        // 30 to 150 ms on the way, varying, and in the order sent (as an MQTT broker keeps a client's).
        m_lastAt = std::max(m_lastAt, world + 30 + std::int64_t(m_sent++ * 37 % 121));
        m_inFlight.push_back({m_lastAt, std::move(payload)});
        return true;
    }
    void subscribe(Member& member) { m_members.push_back(&member); }
    void unsubscribe(Member& member) { std::erase(m_members, &member); }
    // Delivers everything due by `world`, and whatever that sends in turn.
    void runUntil(std::int64_t world)
    {
        while (true) {
            auto next = std::min_element(m_inFlight.begin(), m_inFlight.end(),
                                         [](const auto& a, const auto& b) { return a.at < b.at; });
            if (next == m_inFlight.end() || next->at > world)
                break;
            const auto message = *next;
            m_inFlight.erase(next);
            for (Member* member : std::vector<Member*>(m_members))
                member->receive(message.payload, message.at);
        }
    }
    void setDown(bool down) { m_down = down; }

    // Every payload that passed, as anyone on the broker could capture it.
    std::vector<Bytes> recorded;

private:
    struct InFlight
    {
        std::int64_t at;
        Bytes payload;
    };
    std::vector<Member*> m_members;
    std::deque<InFlight> m_inFlight;
    int m_sent = 0;
    std::int64_t m_lastAt = 0;
    bool m_down = false;
};

void Member::join(std::int64_t world)
{
    m_broker.subscribe(*this);
    m_broker.publish(m_sender.sealHello(true, now(world), m_inbox.issueChallenge(now(world))), world);
}

void Member::leave(std::int64_t world)
{
    m_broker.publish(m_sender.sealLeave(now(world)), world);
    m_broker.unsubscribe(*this);
}

void Member::press(std::int64_t world, PartyBoard board, std::vector<std::pair<int, std::int32_t>> started,
                   std::vector<int> killed)
{
    std::vector<PartySlotReport> touched;
    for (const auto& [key, seconds] : started)
        touched.push_back({key, {true, now(world) + seconds * 1000, false, 0}, now(world)});
    for (const int key : killed)
        touched.push_back({key, {false, 0, true, 0}, now(world)});
    merge(board).applyLocal(touched);
    flush(world);
}

void Member::flush(std::int64_t world)
{
    for (const PartyBoard board : {PartyBoard::Hyulpoong, PartyBoard::Buyodo}) {
        const auto unsent = merge(board).takeUnsent();
        if (unsent.empty())
            continue;
        if (!m_broker.publish(m_sender.sealReports(PartyMessageKind::Operation, board, unsent, now(world)),
                              world)) {
            merge(board).markUnsent(unsent);
            continue;
        }
        m_broker.publish(
            m_sender.sealReports(PartyMessageKind::BoardState, board, merge(board).snapshot(), now(world)),
            world);
    }
}

void Member::receive(const Bytes& payload, std::int64_t world)
{
    const PartyInboxResult r = m_inbox.receive(payload, false, now(world));
    for (const PartyBoardReports& reports : r.boards)
        merge(reports.board).applyRemote(reports);
    if (r.answer != 0) {
        const std::uint64_t challenge = r.answerWithChallenge ? m_inbox.issueChallenge(now(world)) : 0;
        m_broker.publish(m_sender.sealHello(false, now(world), challenge, r.answer), world);
    }
    if (!r.sendBoards)
        return;
    // A joiner gets the boards as this member has them, after the Hello.
    for (const PartyBoard board : {PartyBoard::Hyulpoong, PartyBoard::Buyodo}) {
        if (const auto slots = merge(board).snapshot(); !slots.empty())
            m_broker.publish(m_sender.sealReports(PartyMessageKind::BoardState, board, slots, now(world)),
                             world);
    }
}

void expectSameRemaining(Member& a, Member& b, PartyBoard board, int key, std::int64_t world)
{
    const auto onA = a.remaining(board, key, world);
    const auto onB = b.remaining(board, key, world);
    ASSERT_TRUE(onA.has_value()) << "key " << key;
    ASSERT_TRUE(onB.has_value()) << "key " << key;
    EXPECT_LE(std::abs(*onA - *onB), kTolerance) << "key " << key << ": " << *onA << " ms against " << *onB;
}

class PartyTwoMembersTest : public ::testing::TestWithParam<std::int64_t>
{
};

TEST_P(PartyTwoMembersTest, BothBoardsShowTheSameTimersWhateverTheClocks)
{
    const std::int64_t bSkew = GetParam();
    Broker broker;
    Member a(broker, "철수", 0);
    auto b = std::make_unique<Member>(broker, "영희", bSkew);
    a.join(kW0);
    b->join(kW0 + 1000);
    broker.runUntil(kW0 + 2000);
    ASSERT_EQ(a.inbox().members().size(), 1u);
    ASSERT_EQ(b->inbox().members().size(), 1u);

    // Keypad 3 on A's 혈풍사막.
    std::int64_t w = kW0 + 5000;
    a.press(w, PartyBoard::Hyulpoong, {{3, 419}});
    broker.runUntil(w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 3, w + 1000);

    // A kill of 빙백신조 on B's 부유도 starts 폭열신조 and clears 대왕고룡.
    w = kW0 + 20'000;
    b->press(w, PartyBoard::Buyodo, {{4, 899}}, {1});
    broker.runUntil(w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Buyodo, 4, w + 1000);
    EXPECT_EQ(a.slot(PartyBoard::Buyodo, 1), (PartySlotState{false, 0, true, 0}));

    // The broker goes away for a minute while A presses on; A's board never waits for it.
    broker.setDown(true);
    w = kW0 + 60'000;
    a.press(w, PartyBoard::Hyulpoong, {{5, 899}});
    EXPECT_TRUE(a.remaining(PartyBoard::Hyulpoong, 5, w).has_value());
    EXPECT_FALSE(b->remaining(PartyBoard::Hyulpoong, 5, w).has_value());
    broker.setDown(false);
    w = kW0 + 120'000;
    a.flush(w);
    broker.runUntil(w + 1000);
    // The press kept its time: 60 s of 899 have gone on both boards.
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 5, w + 1000);
    EXPECT_NEAR(double(*b->remaining(PartyBoard::Hyulpoong, 5, w + 1000)), 899'000 - 61'000,
                double(kTolerance));

    // B restarts ten minutes later: a new member id, nothing remembered, the boards from A's answer.
    broker.unsubscribe(*b);
    b.reset();
    w = kW0 + 10 * kMinute;
    b = std::make_unique<Member>(broker, "영희", bSkew);
    b->join(w);
    broker.runUntil(w + 1000);
    // Placed by A's clock as B estimates it, including what the old B did.
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 3, w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 5, w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Buyodo, 4, w + 1000);
    EXPECT_EQ(b->slot(PartyBoard::Buyodo, 1), (PartySlotState{false, 0, true, 0}));
}

INSTANTIATE_TEST_SUITE_P(Skews, PartyTwoMembersTest,
                         ::testing::Values(0, kHour, -kHour, 47 * kMinute + 123, 9 * kHour, -9 * kHour),
                         [](const auto& info) {
                             return (info.param < 0 ? "Behind" : "Ahead") +
                                    std::to_string(std::abs(info.param));
                         });

// B, its clock off by an hour or nine, presses and leaves; C joins 90 s later while A is there, and shows
// the true remaining time, never one restarted at its joining. Then everything that passed the broker
// (B's hello, press and state; A's and C's messages) is played back: no board changes.
class PartyAfterALeaverTest : public ::testing::TestWithParam<std::int64_t>
{
};

TEST_P(PartyAfterALeaverTest, AJoinerShowsTheTrueTimeAndPlaybackChangesNothing)
{
    Broker broker;
    Member a(broker, "철수", 0);
    auto b = std::make_unique<Member>(broker, "영희", GetParam());
    a.join(kW0);
    b->join(kW0 + 1000);
    broker.runUntil(kW0 + 2000);
    const std::int64_t pressed = kW0 + 5000;
    b->press(pressed, PartyBoard::Buyodo, {{4, 899}});
    broker.runUntil(pressed + 1000);
    b->leave(pressed + 1000);
    broker.runUntil(pressed + 2000);
    b.reset();

    const std::int64_t w = pressed + 90'000;
    Member c(broker, "민수", 0);
    c.join(w);
    broker.runUntil(w + 1000);
    const auto onC = c.remaining(PartyBoard::Buyodo, 4, w + 1000);
    ASSERT_TRUE(onC.has_value());
    EXPECT_NEAR(double(*onC), double(899'000 - (w + 1000 - pressed)), double(kTolerance));
    expectSameRemaining(a, c, PartyBoard::Buyodo, 4, w + 1000);

    // A clears slot 4; then the recording is played back, twice, an hour later.
    const PartySlotReport cleared{4, {false, 0, false, 0}, a.now(w + 2000)};
    a.merge(PartyBoard::Buyodo).applyLocal({&cleared, 1});
    a.flush(w + 2000);
    broker.runUntil(w + 3000);
    ASSERT_FALSE(c.remaining(PartyBoard::Buyodo, 4, w + 3000).has_value());
    const auto aBefore = a.merge(PartyBoard::Buyodo).snapshot();
    const auto cBefore = c.merge(PartyBoard::Buyodo).snapshot();
    const std::vector<Bytes> recording = broker.recorded;
    for (const std::int64_t later : {w + 4000, w + kHour}) {
        for (const Bytes& payload : recording) {
            a.receive(payload, later);
            c.receive(payload, later);
        }
    }
    EXPECT_EQ(a.merge(PartyBoard::Buyodo).snapshot(), aBefore);
    EXPECT_EQ(c.merge(PartyBoard::Buyodo).snapshot(), cBefore);
    EXPECT_EQ(a.inbox().members().size(), 1u);
    EXPECT_EQ(c.inbox().members().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Skews, PartyAfterALeaverTest, ::testing::Values(kHour, -kHour, 9 * kHour),
                         [](const auto& info) {
                             return (info.param < 0 ? "Behind" : "Ahead") +
                                    std::to_string(std::abs(info.param) / kMinute) + "min";
                         });

} // namespace
} // namespace vek
