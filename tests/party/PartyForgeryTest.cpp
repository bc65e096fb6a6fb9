// A member holds the party key, so it can seal anything; what it cannot do is sign in another member's
// name. Messages forged in a member's name (a Hello with its counter at the top, its next counter with a
// clock far ahead, one that asks for our boards, a press, a leave, a state, a retained state) are refused by
// the member they reach, and leave the forged member's later messages, its name, its presence and its clock
// as they were.
#include "core/party/PartyInbox.h"
#include "core/party/PartySender.h"
#include "tests/party/PartyTestData.h"

#include <functional>
#include <gtest/gtest.h>

namespace vek {
namespace {

using test::kSomeMomentMs;
using test::partyKey;
using test::sealRaw;
using test::senderId;
using test::signer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kT0 = kSomeMomentMs; // every clock here reads the same
constexpr std::int64_t kMinute = 60'000;
constexpr std::size_t kBodySize = kPartySealedBytes - 41 - 64;
constexpr std::uint8_t kVictim = 3;
constexpr std::uint8_t kForger = 6;

// How the forger signs a message in the victim's name.
enum class Signed
{
    ByForger,           // with its own key
    WithAnotherMessage, // with the victim's signature of another of its messages, seen on the broker
    Zero,               // not at all
    ByVictim,           // with the victim's own key: what a forgery would be if signatures could be had
};

struct ForgeryCase
{
    const char* name;
    // The forged message, sent at `now`; the victim's next counter is `next`.
    std::function<PartyMessage(std::uint32_t next, std::int64_t now)> make;
    bool retained = false;
};

PartyMessage header(PartyMessageKind kind, std::uint32_t counter, std::int64_t sentAt)
{
    PartyMessage m;
    m.kind = kind;
    m.sender = senderId(kVictim);
    m.counter = counter;
    m.sentAtMs = sentAt;
    m.nickname = "악당";
    return m;
}

// The forged payload: the message in the victim's name, signed as `how` says, sealed with the party key.
Bytes forge(const PartyMessage& message, Signed how, const Bytes& victimsOtherPlain)
{
    Bytes plain = *encodePartyPlaintext(message, signer(kVictim));
    const Bytes body(plain.begin(), plain.begin() + std::ptrdiff_t(kBodySize));
    PartySignature signature{};
    switch (how) {
    case Signed::ByForger:
        signature = signer(kForger).sign(body);
        break;
    case Signed::WithAnotherMessage:
        std::copy(victimsOtherPlain.end() - 64, victimsOtherPlain.end(), signature.begin());
        break;
    case Signed::Zero:
        break;
    case Signed::ByVictim:
        signature = signer(kVictim).sign(body);
        break;
    }
    std::copy(signature.begin(), signature.end(), plain.begin() + std::ptrdiff_t(kBodySize));
    return sealRaw(partyKey(), plain);
}

class PartyForgeryTest : public ::testing::TestWithParam<std::tuple<ForgeryCase, Signed>>
{
public:
    Bytes victimPress(int key, std::int64_t at)
    {
        const PartySlotReport press{key, {true, at + 419'000, false, 0}, at};
        return victim.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, std::span(&press, 1),
                                  at);
    }

    PartyKey key = partyKey();
    PartyInbox inbox{key, senderId(1)};
    PartySender victim{key, "영희", signer(kVictim)};
};

TEST_P(PartyForgeryTest, LeavesTheVictimAsItWas)
{
    const auto& [forgery, how] = GetParam();
    // The victim joins, answering our challenge, and presses slot 1; the forger has seen both go by.
    ASSERT_EQ(inbox.receive(victim.sealHello(false, kT0, 7, inbox.issueChallenge(kT0 - 100)), false, kT0 + 40)
                  .verdict,
              PartyVerdict::Accepted);
    ASSERT_EQ(inbox.receive(victimPress(1, kT0 + 1000), false, kT0 + 1040).verdict, PartyVerdict::Accepted);
    PartyMessage seen = header(PartyMessageKind::Hello, 1, kT0);
    seen.nickname = "영희";
    const Bytes victimsOtherPlain = *encodePartyPlaintext(seen, signer(kVictim));

    const PartyMessage message = forgery.make(victim.nextCounter(), kT0 + 2000);
    const PartyInboxResult forged =
        inbox.receive(forge(message, how, victimsOtherPlain), forgery.retained, kT0 + 2040);
    if (how == Signed::ByVictim) {
        // The control: signed by the victim, the same message is taken, so each case is one that would
        // do harm (the Hello at the top of the counters silences the victim for good).
        EXPECT_NE(forged.verdict, PartyVerdict::Undecodable);
        return;
    }
    EXPECT_EQ(forged.verdict, PartyVerdict::Undecodable) << partyVerdictName(forged.verdict);
    EXPECT_EQ(forged.decodeError, PartyDecodeError::BadSignature) << partyDecodeErrorName(forged.decodeError);
    EXPECT_TRUE(forged.boards.empty());
    EXPECT_EQ(forged.presence, PartyInboxResult::Presence::None);
    EXPECT_EQ(forged.answer, 0u);
    EXPECT_FALSE(forged.sendBoards);

    // The victim goes on pressing, a press every two seconds: each is taken, placed where it was made,
    // under its own name, and the victim stays here with its clock as it was.
    for (int i = 0; i < 5; ++i) {
        const std::int64_t pressed = kT0 + 5000 + i * 2000;
        const PartyInboxResult r = inbox.receive(victimPress(3 + i, pressed), false, pressed + 40);
        ASSERT_EQ(r.verdict, PartyVerdict::Accepted) << "press " << i << ": " << partyVerdictName(r.verdict);
        ASSERT_EQ(r.boards.size(), 1u);
        EXPECT_EQ(r.boards[0].nickname, "영희");
        ASSERT_EQ(r.boards[0].slots.size(), 1u);
        EXPECT_EQ(r.boards[0].slots[0].key, 3 + i);
        EXPECT_NEAR(double(r.boards[0].slots[0].doneAtMs), double(pressed), 40);
    }
    const std::vector<PartyMember> members = inbox.members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].id, victim.id());
    EXPECT_EQ(members[0].nickname, "영희");
    ASSERT_TRUE(members[0].clockOffsetMs.has_value());
    EXPECT_NEAR(double(*members[0].clockOffsetMs), -40, 1);
}

const ForgeryCase kForgeries[] = {
    {"HelloWithTheLastCounter",
     [](std::uint32_t, std::int64_t now) { return header(PartyMessageKind::Hello, 0xFFFF'FFFF, now); }},
    {"HelloWithTheNextCounter89MinutesAhead",
     [](std::uint32_t next, std::int64_t now) {
         return header(PartyMessageKind::Hello, next, now + 89 * kMinute);
     }},
    // Asks, with a challenge: were it taken, we would answer it and send our boards to whoever asked.
    {"HelloAskingWithAChallenge",
     [](std::uint32_t next, std::int64_t now) {
         PartyMessage m = header(PartyMessageKind::Hello, next, now);
         m.asksForReplies = true;
         m.challenge = 42;
         return m;
     }},
    {"PressInItsName",
     [](std::uint32_t next, std::int64_t now) {
         PartyMessage m = header(PartyMessageKind::Operation, next, now);
         m.slots = {{5, true, false, 1000, 0, 0}};
         return m;
     }},
    {"PressFarAheadInItsCounters",
     [](std::uint32_t next, std::int64_t now) {
         PartyMessage m = header(PartyMessageKind::Operation, next + 1000, now);
         m.slots = {{5, false, false, 0, 0, 0}};
         return m;
     }},
    {"LeaveInItsName",
     [](std::uint32_t next, std::int64_t now) { return header(PartyMessageKind::Leave, next, now); }},
    {"StateInItsName",
     [](std::uint32_t next, std::int64_t now) {
         PartyMessage m = header(PartyMessageKind::BoardState, next, now);
         m.slots = {{7, true, false, 60'000, 0, 0}};
         return m;
     }},
    {"RetainedStateInItsName",
     [](std::uint32_t next, std::int64_t now) {
         PartyMessage m = header(PartyMessageKind::BoardState, next + 100, now);
         m.slots = {{7, true, false, 60'000, 0, 0}};
         return m;
     },
     true},
};

std::string forgeryName(const ::testing::TestParamInfo<std::tuple<ForgeryCase, Signed>>& info)
{
    static const char* const kHow[] = {"ByForger", "WithAnotherMessage", "Unsigned", "ControlByVictim"};
    return std::string(std::get<0>(info.param).name) + "_" + kHow[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Forgeries, PartyForgeryTest,
                         ::testing::Combine(::testing::ValuesIn(kForgeries),
                                            ::testing::Values(Signed::ByForger, Signed::WithAnotherMessage,
                                                              Signed::Zero, Signed::ByVictim)),
                         forgeryName);

} // namespace
} // namespace vek
