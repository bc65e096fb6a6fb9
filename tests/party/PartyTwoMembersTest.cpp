// Two members wired as the program will wire them (sender, inbox and a merge per board) through a small
// broker of this test: live messages with delays, retained ones per topic, an outage. Whatever their
// clocks say, a timer shows the same remaining time on both boards, within a second.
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
    // A press on this member's board: the slots as the board left them, due `seconds` after now.
    void press(std::int64_t world, PartyBoard board, std::vector<std::pair<int, std::int32_t>> started,
               std::vector<int> killed = {});
    // Sends what is unsent, and the board's whole state, retained.
    void flush(std::int64_t world);
    void receive(const Bytes& payload, bool retained, std::int64_t world);
    // What the party thread does at PartyInbox::nextReleaseAtMs().
    void tick(std::int64_t world)
    {
        for (const PartyBoardReports& reports : m_inbox.releaseOverdue(now(world)))
            merge(reports.board).applyRemote(reports);
    }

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
    bool publish(std::string topic, Bytes payload, bool retain, std::int64_t world)
    {
        if (m_down)
            return false;
        if (retain)
            m_retained[topic] = payload;
        // 30 to 150 ms on the way, varying.
        m_inFlight.push_back({world + 30 + std::int64_t(m_sent++ * 37 % 121), std::move(payload)});
        return true;
    }
    void subscribe(Member& member, std::int64_t world)
    {
        m_members.push_back(&member);
        for (const auto& [topic, payload] : m_retained)
            member.receive(payload, true, world + 20);
    }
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
                member->receive(message.payload, false, message.at);
        }
    }
    void setDown(bool down) { m_down = down; }

private:
    struct InFlight
    {
        std::int64_t at;
        Bytes payload;
    };
    std::vector<Member*> m_members;
    std::map<std::string, Bytes> m_retained;
    std::deque<InFlight> m_inFlight;
    int m_sent = 0;
    bool m_down = false;
};

const std::string kPrefix = partyKey().topicPrefix();

void Member::join(std::int64_t world)
{
    m_broker.subscribe(*this, world);
    m_broker.publish(partyTopic(kPrefix, PartyMessageKind::Hello), m_sender.sealHello(true, now(world)),
                     false, world);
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
        if (!m_broker.publish(partyTopic(kPrefix, PartyMessageKind::Operation),
                              m_sender.sealReports(PartyMessageKind::Operation, board, unsent, now(world)),
                              false, world)) {
            merge(board).markUnsent(unsent);
            continue;
        }
        m_broker.publish(
            partyTopic(kPrefix, PartyMessageKind::BoardState, board),
            m_sender.sealReports(PartyMessageKind::BoardState, board, merge(board).snapshot(), now(world)),
            true, world);
    }
}

void Member::receive(const Bytes& payload, bool retained, std::int64_t world)
{
    const PartyInboxResult r = m_inbox.receive(payload, retained, now(world));
    for (const PartyBoardReports& reports : r.boards)
        merge(reports.board).applyRemote(reports);
    if (r.replyHello)
        m_broker.publish(partyTopic(kPrefix, PartyMessageKind::Hello), m_sender.sealHello(false, now(world)),
                         false, world);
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

    // B restarts ten minutes later: a new member id, nothing remembered, the boards from the broker.
    broker.unsubscribe(*b);
    b.reset();
    w = kW0 + 10 * kMinute;
    b = std::make_unique<Member>(broker, "영희", bSkew);
    b->join(w);
    broker.runUntil(w + 1000);
    // A answered the hello: A's 혈풍사막 state is placed by A's clock as B estimates it.
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 3, w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 5, w + 1000);
    // The last 부유도 state on the broker is the old B's, which nobody answers for: it is taken by its
    // clock after a while, and that clock was this machine's.
    EXPECT_FALSE(b->slot(PartyBoard::Buyodo, 4).has_value());
    b->tick(w + 6000);
    expectSameRemaining(a, *b, PartyBoard::Buyodo, 4, w + 6000);
    EXPECT_EQ(b->slot(PartyBoard::Buyodo, 1), (PartySlotState{false, 0, true, 0}));
}

INSTANTIATE_TEST_SUITE_P(Skews, PartyTwoMembersTest, ::testing::Values(0, kHour, -kHour, 47 * kMinute + 123),
                         [](const auto& info) {
                             return (info.param < 0 ? "Behind" : "Ahead") +
                                    std::to_string(std::abs(info.param));
                         });

// The last state on the broker came from a member who has gone: it is taken by that member's clock
// once nobody answers for it, which is right when its clock was (here: the same machine's, restarted).
TEST(PartyTwoMembersTest, RestartAloneTakesTheBoardsLeftOnTheBroker)
{
    Broker broker;
    auto a = std::make_unique<Member>(broker, "철수", 25 * kMinute);
    a->join(kW0);
    broker.runUntil(kW0 + 1000);
    a->press(kW0 + 2000, PartyBoard::Buyodo, {{3, 1020}});
    broker.runUntil(kW0 + 3000);
    const auto before = a->remaining(PartyBoard::Buyodo, 3, kW0 + 3000);
    broker.unsubscribe(*a);
    a.reset();

    const std::int64_t w = kW0 + 5 * kMinute;
    Member again(broker, "철수", 25 * kMinute);
    again.join(w);
    broker.runUntil(w + 1000);
    EXPECT_FALSE(again.remaining(PartyBoard::Buyodo, 3, w + 1000).has_value()) << "held for its sender";
    EXPECT_EQ(again.inbox().nextReleaseAtMs(), again.now(w + 20) + PartyInbox::kPendingWaitMs);
    again.tick(w + 6000);
    const auto after = again.remaining(PartyBoard::Buyodo, 3, w + 6000);
    ASSERT_TRUE(after.has_value());
    EXPECT_NEAR(double(*after), double(*before - (w + 6000 - (kW0 + 3000))), 200.0);
}

} // namespace
} // namespace vek
