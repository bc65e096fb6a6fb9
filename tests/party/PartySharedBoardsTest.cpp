// Two members with real boards, wired as the program wires them (a link per board, a channel) through a
// small broker of this test that delivers with delays and can go down.
// Whatever the members' clocks say, a timer shows the same remaining time on both boards within a second;
// presses made while the broker is away reach the other board when it is back; a member who restarts gets
// the boards from the member there and its session, the newer operation winning.
#include "core/party/PartyChannel.h"
#include "core/session/SessionFile.h"
#include "tests/party/PartyBoardRig.h"
#include "tests/party/PartyTestData.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>

namespace vek::test {
namespace {

constexpr std::int64_t kW0 = kSomeMomentMs + 37'000'321; // the world's time
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

class Broker;

class Member
{
public:
    Member(Broker& broker, std::string nickname, std::int64_t world, std::int64_t skew,
           const Session* session = nullptr)
        : m_broker(broker), m_nickname(std::move(nickname)), m_hyulpoong(PartyBoard::Hyulpoong, world, skew),
          m_buyodo(PartyBoard::Buyodo, world, skew)
    {
        if (session != nullptr) {
            m_hyulpoong.board().restoreSession(session->board("hyulpoong"));
            m_buyodo.board().restoreSession(session->board("buyodo"));
        }
    }

    BoardRig& rig(PartyBoard board) { return board == PartyBoard::Hyulpoong ? m_hyulpoong : m_buyodo; }
    std::int64_t now() { return *m_hyulpoong.clock().nowMs(); }

    // Ticking "파티 공유": the links seed the merges from the boards, the connection starts.
    void join(std::int64_t world);
    void advanceTo(std::int64_t world)
    {
        m_hyulpoong.advanceTo(world);
        m_buyodo.advanceTo(world);
        if (m_channel)
            publish(m_channel->tick(now()));
    }
    void receive(const std::vector<std::uint8_t>& payload)
    {
        deliver(m_channel->receive(payload, false, now()));
        publish(m_channel->tick(now()));
    }
    void connected()
    {
        m_channel->connected(now());
        publish(m_channel->tick(now()));
    }
    void disconnected() { m_channel->disconnected(); }
    Session session()
    {
        Session session;
        session.board("hyulpoong") = *m_hyulpoong.board().sessionState();
        session.board("buyodo") = *m_buyodo.board().sessionState();
        return session;
    }
    std::vector<PartyEvent> events;

private:
    void publish(PartyChannel::Tick tick);
    void deliver(const PartyDelivery& delivery)
    {
        for (const PartyBoardReports& reports : delivery.reports) {
            for (const PartyEvent& event : rig(reports.board).link().applyRemote(reports))
                events.push_back(event);
        }
        events.insert(events.end(), delivery.events.begin(), delivery.events.end());
    }

    Broker& m_broker;
    std::string m_nickname;
    BoardRig m_hyulpoong;
    BoardRig m_buyodo;
    std::unique_ptr<PartyChannel> m_channel;
};

class Broker
{
public:
    // False while the broker is down.
    bool publish(const PartyPublication& publication, std::int64_t world)
    {
        if (m_down)
            return false;
        // 30 to 150 ms on the way, varying, and in the order sent (as an MQTT broker keeps a client's).
        m_lastAt = std::max(m_lastAt, world + 30 + std::int64_t(m_sent++ * 37 % 121));
        m_inFlight.push_back({m_lastAt, publication.payload});
        return true;
    }
    void subscribe(Member& member)
    {
        m_members.push_back(&member);
        member.connected();
    }
    void unsubscribe(Member& member) { std::erase(m_members, &member); }
    void setDown(bool down)
    {
        m_down = down;
        if (down) {
            m_inFlight.clear();
            for (Member* member : m_members)
                member->disconnected();
        }
    }
    // Moves the world on to `world` in steps, every member's boards and channel with it.
    void runUntil(std::vector<Member*> members, std::int64_t from, std::int64_t world)
    {
        for (std::int64_t t = from; t <= world; t += 10) {
            m_world = t;
            for (Member* member : members)
                member->advanceTo(t);
            while (true) {
                auto next = std::min_element(m_inFlight.begin(), m_inFlight.end(),
                                             [](const auto& a, const auto& b) { return a.at < b.at; });
                if (next == m_inFlight.end() || next->at > t)
                    break;
                const auto message = *next;
                m_inFlight.erase(next);
                for (Member* member : std::vector<Member*>(m_members))
                    member->receive(message.payload);
            }
        }
    }
    std::int64_t world() const { return m_world; }

private:
    struct InFlight
    {
        std::int64_t at;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Member*> m_members;
    std::deque<InFlight> m_inFlight;
    int m_sent = 0;
    std::int64_t m_lastAt = 0;
    bool m_down = false;
    std::int64_t m_world = 0;
};

void Member::join(std::int64_t world)
{
    advanceTo(world);
    m_channel = std::make_unique<PartyChannel>(partyKey(), m_nickname);
    m_hyulpoong.link().attach(m_channel->merge(PartyBoard::Hyulpoong), {});
    m_buyodo.link().attach(m_channel->merge(PartyBoard::Buyodo), {});
    m_broker.subscribe(*this);
}

void Member::publish(PartyChannel::Tick tick)
{
    for (const PartyPublication& publication : tick.publications) {
        if (!m_broker.publish(publication, m_broker.world()))
            m_channel->notPublished(publication, now());
    }
}

// The remaining times both boards show for a slot, at the same moment of the world, agree within a second.
void expectSameRemaining(Member& a, Member& b, PartyBoard board, int key)
{
    const auto onA = a.rig(board).remaining(key);
    const auto onB = b.rig(board).remaining(key);
    ASSERT_TRUE(onA.has_value()) << "key " << key << " idle on A";
    ASSERT_TRUE(onB.has_value()) << "key " << key << " idle on B";
    EXPECT_LE(std::abs(*onA - *onB), 1) << "key " << key << ": " << *onA << " s against " << *onB;
}

class PartySharedBoardsTest : public ::testing::TestWithParam<std::int64_t>
{
};

TEST_P(PartySharedBoardsTest, BothBoardsShowTheSameTimersWhateverTheClocks)
{
    const std::int64_t bSkew = GetParam();
    Broker broker;
    Member a(broker, "철수", kW0, 0);
    auto b = std::make_unique<Member>(broker, "영희", kW0, bSkew);
    a.join(kW0);
    b->join(kW0 + 1000);
    broker.runUntil({&a, b.get()}, kW0 + 1000, kW0 + 3000);

    // Keypad 3 on A's 혈풍사막: B shows slot 3 within the broker's delay, with the same time left.
    std::int64_t w = kW0 + 5'000;
    broker.runUntil({&a, b.get()}, kW0 + 3000, w);
    a.rig(PartyBoard::Hyulpoong).board().OnHookKey(keyPress(vk::kNumpad1 + 2));
    broker.runUntil({&a, b.get()}, w, w + 200);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 3);
    EXPECT_EQ(*a.rig(PartyBoard::Hyulpoong).remaining(3), 419);
    ASSERT_FALSE(b->events.empty());
    EXPECT_EQ(partyEventText(b->events.back()).substr(9), "철수: 혈풍사막 3 시작");

    // A kill of 빙백신조 on B's 부유도: its chain shows on A.
    w += 10'000;
    broker.runUntil({&a, b.get()}, w - 9'800, w);
    b->rig(PartyBoard::Buyodo).board().OnHookKey(keyPress(vk::kNumpad1));
    broker.runUntil({&a, b.get()}, w, w + 300);
    expectSameRemaining(a, *b, PartyBoard::Buyodo, 4);
    EXPECT_EQ(a.rig(PartyBoard::Buyodo).slot(1), (BoardSlotState{1, false, 0, true, 0}));

    // The broker goes away while A presses on; A's board shows each press at once.
    broker.setDown(true);
    w += 10'000;
    broker.runUntil({&a, b.get()}, w - 9'700, w);
    a.rig(PartyBoard::Hyulpoong).board().OnHookKey(keyPress(vk::kNumpad1 + 4));
    EXPECT_EQ(a.rig(PartyBoard::Hyulpoong).remaining(5), 899);
    broker.runUntil({&a, b.get()}, w, w + 30'000);
    EXPECT_FALSE(b->rig(PartyBoard::Hyulpoong).remaining(5).has_value());
    // Back: both connect again; A's press went out with its time, 30 s of 899 gone on both boards.
    broker.setDown(false);
    w += 30'000;
    broker.subscribe(a);
    broker.subscribe(*b);
    broker.runUntil({&a, b.get()}, w, w + 500);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 5);
    EXPECT_NEAR(*b->rig(PartyBoard::Hyulpoong).remaining(5), 899 - 30, 1);

    // B restarts a minute later from its session; meanwhile A pressed 3 again (newer than B's session)
    // and B's session holds 부유도 as it was (the newest of that board).
    const Session saved = b->session();
    broker.unsubscribe(*b);
    b.reset();
    w += 20'000;
    broker.runUntil({&a}, w - 19'500, w);
    a.rig(PartyBoard::Hyulpoong).board().pulsePasses(50);
    a.rig(PartyBoard::Hyulpoong).board().OnHookKey(keyPress(vk::kNumpad1 + 2));
    w += 40'000;
    broker.runUntil({&a}, w - 40'000, w);
    b = std::make_unique<Member>(broker, "영희", w, bSkew, &saved);
    EXPECT_NEAR(*b->rig(PartyBoard::Hyulpoong).remaining(3), 419 - 110, 1) << "the session's older press";
    b->join(w);
    broker.runUntil({&a, b.get()}, w, w + 1000);
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 3);
    EXPECT_NEAR(*b->rig(PartyBoard::Hyulpoong).remaining(3), 419 - 41, 1) << "A's newer press won";
    expectSameRemaining(a, *b, PartyBoard::Hyulpoong, 5);
    expectSameRemaining(a, *b, PartyBoard::Buyodo, 4);
    EXPECT_EQ(b->rig(PartyBoard::Buyodo).slot(1).killed, true);
}

INSTANTIATE_TEST_SUITE_P(Skews, PartySharedBoardsTest,
                         ::testing::Values(0, kHour, -kHour, 47 * kMinute + 123, kHour - 499, 2 * kHour,
                                           9 * kHour, -9 * kHour),
                         [](const auto& info) {
                             return (info.param < 0 ? "Behind" : "Ahead") +
                                    std::to_string(std::abs(info.param));
                         });

} // namespace
} // namespace vek::test
