// What a member publishes when: a hello that asks first, the player's operations as soon as they are
// marked, a board's whole state a second after its last operation, once the members' answers are in
// after (re)connecting, and at once (after a hello) in answer to a joiner; nothing kept on the broker,
// nothing while disconnected, all within a send budget that holds work back without losing it; and what
// received messages give the program.
#include "core/party/PartyChannel.h"

#include "core/party/PartyCodec.h"
#include "tests/party/PartyTestData.h"

#include <gtest/gtest.h>

namespace vek::test {
namespace {

constexpr std::int64_t kT0 = kSomeMomentMs;

struct Fixture
{
    PartyChannel channel{partyKey(), "철수", test::signer(1)};
    std::shared_ptr<PartyMerge> hyulpoong = channel.merge(PartyBoard::Hyulpoong);
    std::shared_ptr<PartyMerge> buyodo = channel.merge(PartyBoard::Buyodo);

    void press(PartyMerge& merge, int key, std::int64_t at, std::int64_t dueIn = 419'000)
    {
        const PartySlotReport report{key, {true, at + dueIn, false, 0}, at};
        merge.applyLocal({&report, 1});
    }
};

PartyMessage opened(const PartyPublication& publication)
{
    const PartyDecoded decoded = openPartyMessage(partyKey(), publication.payload);
    EXPECT_TRUE(decoded.ok()) << partyDecodeErrorName(decoded.error);
    return decoded.message;
}

// "hello?" (asks), "hello", "op 1: 3 5", "state 2: 1 4", "leave".
std::vector<std::string> describe(const std::vector<PartyPublication>& publications)
{
    std::vector<std::string> lines;
    for (const PartyPublication& publication : publications) {
        const PartyMessage m = opened(publication);
        std::string line;
        switch (m.kind) {
        case PartyMessageKind::Hello:
            line = m.asksForReplies ? "hello?" : "hello";
            break;
        case PartyMessageKind::Leave:
            line = "leave";
            break;
        case PartyMessageKind::Operation:
        case PartyMessageKind::BoardState:
            line = (m.kind == PartyMessageKind::Operation ? "op " : "state ") + std::to_string(int(m.board)) +
                   ":";
            for (const PartyWireSlot& slot : m.slots)
                line += " " + std::to_string(slot.key);
            break;
        }
        EXPECT_EQ(publication.topic, partyTopic(partyKey().topicPrefix(), m.kind, m.board)) << line;
        lines.push_back(line);
    }
    return lines;
}

TEST(PartyChannelTest, NothingGoesOutWhileDisconnected)
{
    Fixture f;
    f.press(*f.hyulpoong, 3, kT0);
    EXPECT_TRUE(f.channel.tick(kT0).publications.empty());
    EXPECT_FALSE(f.channel.nextWakeAtMs(kT0).has_value());
    EXPECT_TRUE(f.hyulpoong->hasUnsent()) << "kept for when the broker is back";
    EXPECT_EQ(f.channel.subscription(), partyKey().topicPrefix() + "/#");
}

TEST(PartyChannelTest, AfterConnectingAHelloAsksThenHeldOperationsGoThenTheStatesOnceTheBrokersAreIn)
{
    Fixture f;
    f.press(*f.hyulpoong, 3, kT0 - 60'000); // pressed while the broker was away
    f.press(*f.hyulpoong, 5, kT0 - 30'000);
    f.channel.connected(kT0);
    const auto first = f.channel.tick(kT0).publications;
    ASSERT_EQ(describe(first), (std::vector<std::string>{"hello?", "op 1: 3 5"}));
    // Each slot keeps its own time: the operations were done 60 and 30 s before this send.
    const PartyMessage op = opened(first[1]);
    EXPECT_EQ(op.slots[0].doneAgoMs, 60'000u);
    EXPECT_EQ(op.slots[1].doneAgoMs, 30'000u);
    EXPECT_EQ(op.slots[1].remainingMs, 419'000 - 30'000);

    EXPECT_EQ(f.channel.nextWakeAtMs(kT0), kT0 + PartyChannel::kStateAfterJoinMs);
    EXPECT_TRUE(f.channel.tick(kT0 + PartyChannel::kStateAfterJoinMs - 1).publications.empty());
    // 부유도 has nothing known: no state of it replaces the party's.
    EXPECT_EQ(describe(f.channel.tick(kT0 + PartyChannel::kStateAfterJoinMs).publications),
              std::vector<std::string>{"state 1: 3 5"});
    EXPECT_FALSE(f.channel.nextWakeAtMs(kT0 + PartyChannel::kStateAfterJoinMs).has_value());
}

TEST(PartyChannelTest, ARunOfPressesMakesOneStateASecondAfterTheLast)
{
    Fixture f;
    f.channel.connected(kT0);
    f.channel.tick(kT0);
    std::int64_t t = kT0 + PartyChannel::kStateAfterJoinMs + 100;
    f.channel.tick(t);
    for (int key : {1, 2, 4}) {
        t += 400;
        f.press(*f.buyodo, key, t);
        EXPECT_EQ(describe(f.channel.tick(t).publications),
                  std::vector<std::string>{"op 2: " + std::to_string(key)});
    }
    EXPECT_EQ(f.channel.nextWakeAtMs(t), t + PartyChannel::kStateDelayMs);
    EXPECT_TRUE(f.channel.tick(t + PartyChannel::kStateDelayMs - 1).publications.empty());
    EXPECT_EQ(describe(f.channel.tick(t + PartyChannel::kStateDelayMs).publications),
              std::vector<std::string>{"state 2: 1 2 4"});
}

TEST(PartyChannelTest, TheSendBudgetHoldsWorkBackWithoutLosingIt)
{
    Fixture f;
    f.channel.connected(kT0);
    f.channel.tick(kT0); // the hello: one token
    int sent = 0;
    std::int64_t t = kT0;
    for (int i = 0; i < 20; ++i) {
        f.press(*f.hyulpoong, 1 + i % 9, t);
        sent += int(f.channel.tick(t).publications.size());
    }
    EXPECT_EQ(sent, PartyChannel::kSendBurst - 1);
    EXPECT_TRUE(f.hyulpoong->hasUnsent());
    EXPECT_EQ(f.channel.nextWakeAtMs(t), t + 1000 / PartyChannel::kSendPerSecond);
    // A token later, what waited goes in one message, each slot's latest.
    const auto later = f.channel.tick(t + 250).publications;
    ASSERT_EQ(describe(later).size(), 1u);
    EXPECT_EQ(opened(later[0]).slots.size(), 9u);
    EXPECT_FALSE(f.hyulpoong->hasUnsent());
}

TEST(PartyChannelTest, WhatTheBrokerCouldNotBeHandedIsDueAgain)
{
    Fixture f;
    f.press(*f.hyulpoong, 3, kT0);
    f.channel.connected(kT0);
    auto publications = f.channel.tick(kT0).publications;
    ASSERT_EQ(publications.size(), 2u);
    for (const PartyPublication& publication : publications)
        f.channel.notPublished(publication, kT0);
    f.channel.disconnected();
    EXPECT_TRUE(f.channel.tick(kT0 + 500).publications.empty());
    f.channel.connected(kT0 + 3000);
    EXPECT_EQ(describe(f.channel.tick(kT0 + 3000).publications),
              (std::vector<std::string>{"hello?", "op 1: 3"}));
    const auto state = f.channel.tick(kT0 + 3000 + PartyChannel::kStateAfterJoinMs).publications;
    ASSERT_EQ(state.size(), 1u);
    f.channel.notPublished(state[0], kT0 + 9000);
    EXPECT_EQ(describe(f.channel.tick(kT0 + 9000).publications), std::vector<std::string>{"state 1: 3"});
    f.channel.notPublished(f.channel.leave(kT0 + 9500), kT0 + 9500);
    EXPECT_TRUE(f.channel.tick(kT0 + 9500).publications.empty());
}

TEST(PartyChannelTest, ReceivedMessagesGiveReportsEventsAndAnswers)
{
    Fixture f;
    f.channel.connected(kT0);
    f.channel.tick(kT0);
    PartySender other(partyKey(), "영희", test::signer(2));

    // 영희 joins: her Hello asks, with a challenge; ours answers it with one of ours, which she answers.
    EXPECT_TRUE(f.channel.receive(other.sealHello(true, kT0 + 100, 42), false, kT0 + 120).events.empty());
    const auto answer = f.channel.tick(kT0 + 120).publications;
    ASSERT_EQ(describe(answer), std::vector<std::string>{"hello"});
    const PartyMessage ours = opened(answer[0]);
    EXPECT_EQ(ours.answers, 42u);
    ASSERT_NE(ours.challenge, 0u);
    PartyDelivery joined =
        f.channel.receive(other.sealHello(false, kT0 + 130, 0, ours.challenge), false, kT0 + 150);
    ASSERT_EQ(joined.events.size(), 1u);
    EXPECT_EQ(joined.events[0].kind, PartyEvent::Kind::Joined);
    EXPECT_EQ(joined.events[0].nickname, "영희");
    EXPECT_TRUE(f.channel.tick(kT0 + 150).publications.empty()) << "her last word needs no answer";

    const PartySlotReport kill{1, {false, 0, true, 0}, kT0 + 150};
    PartyDelivery op = f.channel.receive(
        other.sealReports(PartyMessageKind::Operation, PartyBoard::Buyodo, {&kill, 1}, kT0 + 200), false,
        kT0 + 230);
    ASSERT_EQ(op.reports.size(), 1u);
    EXPECT_EQ(op.reports[0].board, PartyBoard::Buyodo);
    ASSERT_EQ(op.reports[0].slots.size(), 1u);
    EXPECT_TRUE(op.reports[0].slots[0].state.killed);
    EXPECT_TRUE(op.events.empty());

    EXPECT_TRUE(f.channel.receive(std::vector<std::uint8_t>(40, 0x33), false, kT0 + 300).reports.empty());
    EXPECT_EQ(f.channel.inbox().count(PartyVerdict::Undecodable), 1u);

    PartyDelivery left = f.channel.receive(other.sealLeave(kT0 + 400), false, kT0 + 420);
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].kind, PartyEvent::Kind::Left);
    EXPECT_TRUE(f.channel.inbox().members().empty());
}

// A joiner learns the boards from the members there: a Hello, then each board's whole state with what
// was done meanwhile (the broker came back and this member was in first: its held operations went out
// before the joiner was there to hear them).
TEST(PartyChannelTest, AJoinersHelloGetsAHelloThenTheBoardsWholeStates)
{
    Fixture f;
    f.press(*f.hyulpoong, 5, kT0 - 3000);
    f.press(*f.buyodo, 2, kT0 - 2000);
    f.channel.connected(kT0);
    EXPECT_EQ(describe(f.channel.tick(kT0).publications),
              (std::vector<std::string>{"hello?", "op 1: 5", "op 2: 2"}));

    PartySender other(partyKey(), "영희", test::signer(2));
    f.channel.receive(other.sealHello(true, kT0 + 2000, 42), false, kT0 + 2000);
    f.press(*f.hyulpoong, 6, kT0 + 2000);
    const auto answer = f.channel.tick(kT0 + 2000).publications;
    // The Hello first: a receiver takes nothing from a member before it is heard.
    ASSERT_EQ(describe(answer), (std::vector<std::string>{"hello", "op 1: 6", "state 2: 2"}));
    EXPECT_EQ(opened(answer[0]).answers, 42u);
    // A board pressed meanwhile has its state a second after the press, as after any run of presses.
    const auto state = f.channel.tick(kT0 + 2000 + PartyChannel::kStateDelayMs).publications;
    ASSERT_EQ(describe(state), std::vector<std::string>{"state 1: 5 6"});
    // With their own times.
    EXPECT_EQ(opened(state[0]).slots[0].doneAgoMs, 6000u);

    // A Hello that asks nothing and answers nothing of ours gets nothing.
    PartySender third(partyKey(), "민수", test::signer(3));
    f.channel.receive(third.sealHello(false, kT0 + 8000, 42, 43), false, kT0 + 8000);
    EXPECT_TRUE(f.channel.tick(kT0 + 8000).publications.empty());
}

} // namespace
} // namespace vek::test
