// What a member acts on: messages placed on its own clock, at the moment they were sent, whatever the
// sender's clock says (hours off included); only what comes live from a member whose Hello came, after
// that Hello and within a network's delay; captured messages sent again, floods from any number of ids
// and strangers dropped; members coming and going.
#include "core/party/PartyInbox.h"

#include "core/party/PartySender.h"
#include "tests/party/PartyTestData.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace vek {
namespace {

using test::kSomeMomentMs;
using test::partyKey;
using test::senderId;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kT0 = kSomeMomentMs; // our clock
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
// How far off a placed time may be here: the offset estimate errs by the fastest delivery's delay, at
// most 40 ms in these tests.
constexpr std::int64_t kTolerance = 40;

class PartyInboxTest : public ::testing::Test
{
public:
    // Member A's clock is `skew` ahead of ours.
    std::int64_t theirs(std::int64_t ours) const { return ours + skew; }

    Bytes aPress(int key, std::int64_t pressedAt, std::int64_t sentAt)
    {
        const PartySlotReport press{key, {true, theirs(pressedAt) + 419'000, false, 0}, theirs(pressedAt)};
        return a.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, std::span(&press, 1),
                             theirs(sentAt));
    }
    Bytes aState(std::int64_t pressedAt, std::int64_t sentAt)
    {
        const PartySlotReport slot{3, {true, theirs(pressedAt) + 419'000, false, 0}, theirs(pressedAt)};
        return a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong, std::span(&slot, 1),
                             theirs(sentAt));
    }

    // `s`'s Hello, sealed at `sentAt` on its clock, answering a challenge this inbox drew at `drawnAt`
    // on ours: what makes a sender heard (a member's answer to our Hello).
    Bytes answering(PartySender& s, std::int64_t sentAt, std::int64_t drawnAt)
    {
        return s.sealHello(false, sentAt, 7, inbox.issueChallenge(drawnAt));
    }

    PartyKey key = partyKey();
    PartySenderId me = senderId(1);
    PartyInbox inbox{key, me};
    PartySender a{key, "철수", test::signer(2)};
    PartySender b{key, "영희", test::signer(3)};
    std::int64_t skew = 0;
};

// Slot 3, pressed at `pressedAt` on the sender's clock.
std::vector<PartySlotReport> oneSlotAt(std::int64_t pressedAt)
{
    return {{3, {true, pressedAt + 419'000, false, 0}, pressedAt}};
}
const std::vector<PartySlotReport> kOneSlot = oneSlotAt(kT0);

void expectNear(std::int64_t actual, std::int64_t expected, const char* what)
{
    EXPECT_LE(std::abs(actual - expected), kTolerance) << what << " is off by " << actual - expected << " ms";
}

class PartyInboxSkewTest : public PartyInboxTest, public ::testing::WithParamInterface<std::int64_t>
{
};

TEST_P(PartyInboxSkewTest, PlacesTimesOnOurClockWhateverTheSendersClock)
{
    skew = GetParam();
    // A answers our hello: its answer takes 40 ms on the way.
    PartyInboxResult r = inbox.receive(answering(a, theirs(kT0), kT0 - 200), false, kT0 + 40);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted) << partyVerdictName(r.verdict);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);
    EXPECT_EQ(r.answer, 7u) << "the last word of the handshake";
    EXPECT_FALSE(r.answerWithChallenge);
    EXPECT_TRUE(r.sendBoards);
    EXPECT_TRUE(r.boards.empty());

    // A presses slot 3 at kT0 + 10 s; it goes out 200 ms later and takes 60 ms.
    const std::int64_t pressed = kT0 + 10'000;
    r = inbox.receive(aPress(3, pressed, pressed + 200), false, pressed + 260);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted) << partyVerdictName(r.verdict);
    ASSERT_EQ(r.boards.size(), 1u);
    const PartyBoardReports& reports = r.boards[0];
    EXPECT_EQ(reports.board, PartyBoard::Hyulpoong);
    EXPECT_EQ(reports.sender, a.id());
    EXPECT_EQ(reports.nickname, "철수");
    ASSERT_EQ(reports.slots.size(), 1u);
    EXPECT_EQ(reports.slots[0].key, 3);
    EXPECT_TRUE(reports.slots[0].state.running);
    expectNear(reports.slots[0].doneAtMs, pressed, "the press");
    expectNear(reports.slots[0].state.dueAtMs, pressed + 419'000, "the due moment");

    ASSERT_EQ(inbox.members().size(), 1u);
    ASSERT_TRUE(inbox.members()[0].clockOffsetMs.has_value());
    EXPECT_NEAR(double(*inbox.members()[0].clockOffsetMs), double(skew - 40), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Skews, PartyInboxSkewTest,
                         // 9 hours: a hardware clock that keeps Korea's local time.
                         ::testing::Values(-9 * kHour, -kHour, -1000, 0, 30 * kMinute, kHour, 89 * kMinute,
                                           2 * kHour, 9 * kHour),
                         [](const auto& info) {
                             const std::int64_t seconds = info.param / 1000;
                             return (seconds < 0 ? "Behind" : "Ahead") + std::to_string(std::abs(seconds)) +
                                    "s";
                         });

// The placement table: what a member does with an Operation or a board state that was sent `age` ago,
// by a sender whose clock is `skew` off ours, according to whether that sender's Hello came (an hour and
// forty minutes ago) and whether the message came live or from what the broker kept. Only a live message
// of a member heard, that took a network's delay, is acted on, and it is placed at the moment it was
// sent: never at its arrival.
enum class Heard
{
    Never,
    Live,
};
enum class Kind
{
    Operation,
    LiveState,
    RetainedState,
};

struct PlacementCase
{
    Heard heard;
    Kind kind;
    std::int64_t age;
    PartyVerdict expected;
};

class PartyInboxPlacementTest : public PartyInboxTest,
                                public ::testing::WithParamInterface<std::tuple<PlacementCase, std::int64_t>>
{
};

TEST_P(PartyInboxPlacementTest, ActsOnlyOnWhatWasSentJustNowAndPlacesItWhenItWasSent)
{
    const PlacementCase& c = std::get<0>(GetParam());
    skew = std::get<1>(GetParam());
    if (c.heard == Heard::Live) {
        ASSERT_EQ(inbox
                      .receive(answering(a, theirs(kT0 - 100 * kMinute), kT0 - 100 * kMinute - 200), false,
                               kT0 - 100 * kMinute + 30)
                      .verdict,
                  PartyVerdict::Accepted);
    }
    // Slot 3 pressed 5 s before the message was sent.
    const std::int64_t sent = kT0 - c.age;
    const Bytes payload =
        c.kind == Kind::Operation ? aPress(3, sent - 5000, sent) : aState(sent - 5000, sent);
    const PartyInboxResult r = inbox.receive(payload, c.kind == Kind::RetainedState, kT0);
    EXPECT_EQ(r.verdict, c.expected) << partyVerdictName(r.verdict);
    EXPECT_EQ(inbox.members().size(), c.heard == Heard::Live ? 1u : 0u);
    if (c.expected != PartyVerdict::Accepted) {
        EXPECT_TRUE(r.boards.empty());
        return;
    }
    ASSERT_EQ(r.boards.size(), 1u);
    ASSERT_EQ(r.boards[0].slots.size(), 1u);
    const PartySlotReport& slot = r.boards[0].slots[0];
    expectNear(slot.doneAtMs, sent - 5000, "the press");
    expectNear(slot.state.dueAtMs, sent - 5000 + 419'000, "the due moment");
}

constexpr std::int64_t kSecond = 1000;

std::string placementName(const ::testing::TestParamInfo<std::tuple<PlacementCase, std::int64_t>>& info)
{
    const PlacementCase& c = std::get<0>(info.param);
    const std::int64_t minutes = std::get<1>(info.param) / kMinute;
    static constexpr const char* kKinds[] = {"Operation", "LiveState", "RetainedState"};
    return std::string(c.heard == Heard::Live ? "Heard" : "NeverHeard") + kKinds[int(c.kind)] +
           std::to_string(c.age / kSecond) + "sOld" + (minutes < 0 ? "Behind" : "Ahead") +
           std::to_string(std::abs(minutes)) + "min";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartyInboxPlacementTest,
    ::testing::Combine(
        ::testing::Values(
            PlacementCase{Heard::Never, Kind::Operation, 10 * kSecond, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::Operation, 11 * kMinute, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::Operation, 89 * kMinute, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::LiveState, 10 * kSecond, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::LiveState, 11 * kMinute, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::LiveState, 89 * kMinute, PartyVerdict::UnknownSender},
            PlacementCase{Heard::Never, Kind::RetainedState, 10 * kSecond, PartyVerdict::UnexpectedRetained},
            PlacementCase{Heard::Never, Kind::RetainedState, 11 * kMinute, PartyVerdict::UnexpectedRetained},
            PlacementCase{Heard::Never, Kind::RetainedState, 89 * kMinute, PartyVerdict::UnexpectedRetained},
            PlacementCase{Heard::Live, Kind::Operation, 10 * kSecond, PartyVerdict::Accepted},
            PlacementCase{Heard::Live, Kind::Operation, 11 * kMinute, PartyVerdict::TooOld},
            PlacementCase{Heard::Live, Kind::Operation, 89 * kMinute, PartyVerdict::TooOld},
            PlacementCase{Heard::Live, Kind::LiveState, 10 * kSecond, PartyVerdict::Accepted},
            PlacementCase{Heard::Live, Kind::LiveState, 11 * kMinute, PartyVerdict::TooOld},
            PlacementCase{Heard::Live, Kind::LiveState, 89 * kMinute, PartyVerdict::TooOld},
            PlacementCase{Heard::Live, Kind::RetainedState, 10 * kSecond, PartyVerdict::UnexpectedRetained},
            PlacementCase{Heard::Live, Kind::RetainedState, 11 * kMinute, PartyVerdict::UnexpectedRetained},
            PlacementCase{Heard::Live, Kind::RetainedState, 89 * kMinute, PartyVerdict::UnexpectedRetained}),
        ::testing::Values(-kHour, std::int64_t(0), kHour, 9 * kHour)),
    placementName);

struct DropCase
{
    const char* name;
    std::function<Bytes(PartyInboxTest&, PartySender&)> payload; // the sender is A
    bool retained;
    std::int64_t arrivesAt;
    PartyVerdict expected;
    PartyDecodeError decodeError = PartyDecodeError::None;
};

class PartyInboxDropTest : public PartyInboxTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(PartyInboxDropTest, DropsWithTheReason)
{
    const PartyInboxResult r =
        inbox.receive(GetParam().payload(*this, a), GetParam().retained, GetParam().arrivesAt);
    EXPECT_EQ(r.verdict, GetParam().expected) << partyVerdictName(r.verdict);
    EXPECT_EQ(r.decodeError, GetParam().decodeError) << partyDecodeErrorName(r.decodeError);
    EXPECT_TRUE(r.boards.empty());
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    EXPECT_EQ(r.answer, 0u);
    EXPECT_TRUE(inbox.members().empty());
    EXPECT_EQ(inbox.count(GetParam().expected), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyInboxDropTest,
    ::testing::Values(
        DropCase{"Garbage", [](auto&, auto&) { return Bytes(kPartySealedBytes, 'x'); }, false, kT0,
                 PartyVerdict::Undecodable, PartyDecodeError::UnknownFormat},
        DropCase{"Oversized", [](auto&, auto&) { return Bytes(4096, 1); }, false, kT0,
                 PartyVerdict::Undecodable, PartyDecodeError::TooLarge},
        DropCase{"Empty", [](auto&, auto&) { return Bytes(); }, false, kT0, PartyVerdict::Undecodable,
                 PartyDecodeError::TooShort},
        DropCase{"AnotherPartysKey",
                 [](auto&, auto&) {
                     return PartySender(partyKey(0x77), "x", test::signer(2)).sealHello(true, kT0);
                 },
                 false, kT0, PartyVerdict::AnotherParty, PartyDecodeError::AnotherParty},
        DropCase{"OurOwnEcho",
                 [](PartyInboxTest& t, auto&) {
                     return PartySender(t.key, "나", test::signer(1)).sealHello(true, kT0);
                 },
                 false, kT0, PartyVerdict::OwnEcho},
        DropCase{"RetainedOperation",
                 [](auto&, PartySender& a) {
                     return a.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, kT0);
                 },
                 true, kT0, PartyVerdict::UnexpectedRetained},
        DropCase{"RetainedHello", [](auto&, PartySender& a) { return a.sealHello(false, kT0); }, true, kT0,
                 PartyVerdict::UnexpectedRetained},
        DropCase{"RetainedState",
                 [](auto&, PartySender& a) {
                     return a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong, kOneSlot, kT0);
                 },
                 true, kT0, PartyVerdict::UnexpectedRetained},
        DropCase{"OperationFromNobodyHeard",
                 [](auto&, PartySender& a) {
                     return a.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, kT0);
                 },
                 false, kT0, PartyVerdict::UnknownSender},
        DropCase{"LeaveFromNobodyHere", [](auto&, PartySender& a) { return a.sealLeave(kT0); }, false, kT0,
                 PartyVerdict::UnknownSender}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartyInboxTest, TakesEachMessageOnce)
{
    const Bytes hello = answering(a, kT0, kT0 - 100);
    const Bytes first = aPress(1, kT0, kT0 + 1);
    const Bytes second = aPress(2, kT0 + 1, kT0 + 2);
    EXPECT_EQ(inbox.receive(hello, false, kT0 + 30).verdict, PartyVerdict::Accepted);
    // Out of order: both are taken, once.
    EXPECT_EQ(inbox.receive(second, false, kT0 + 40).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.receive(first, false, kT0 + 50).verdict, PartyVerdict::Accepted);
    for (const Bytes* again : {&hello, &first, &second}) {
        const PartyInboxResult r = inbox.receive(*again, false, kT0 + 60);
        EXPECT_EQ(r.verdict, PartyVerdict::Replayed);
        EXPECT_TRUE(r.boards.empty());
    }
    EXPECT_EQ(inbox.count(PartyVerdict::Replayed), 3u);
    EXPECT_EQ(inbox.count(PartyVerdict::Accepted), 3u);
}

TEST_F(PartyInboxTest, ActsOnABurstThenAFewASecondPerSender)
{
    for (int i = 0; i < PartyInbox::kRateBurst; ++i)
        EXPECT_EQ(inbox.receive(answering(a, kT0, kT0), false, kT0).verdict, PartyVerdict::Accepted) << i;
    EXPECT_EQ(inbox.receive(a.sealHello(false, kT0), false, kT0).verdict, PartyVerdict::RateLimited);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 199).verdict, PartyVerdict::RateLimited);
    // Another member is not held back by A's flood.
    EXPECT_EQ(inbox.receive(answering(b, kT0, kT0), false, kT0).verdict, PartyVerdict::Accepted);
    // 5 a second: one every 200 ms.
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 200).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 300).verdict, PartyVerdict::RateLimited);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 400).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.count(PartyVerdict::RateLimited), 3u);
}

TEST_F(PartyInboxTest, FollowsWhoIsHere)
{
    // C's last will, sealed as it connects, long before it is sent.
    PartySender c(key, "민수", test::signer(4));
    const Bytes will = c.sealLeave(kT0);

    PartyInboxResult r = inbox.receive(answering(c, kT0 + 1, kT0), false, kT0 + 20);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);
    EXPECT_EQ(r.nickname, "민수");
    r = inbox.receive(c.sealHello(false, kT0 + 2), false, kT0 + 30);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    EXPECT_EQ(r.answer, 0u);
    // A member who only ever pressed is not: its Hello never came.
    r = inbox.receive(b.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, kT0 + 3),
                      false, kT0 + 40);
    EXPECT_EQ(r.verdict, PartyVerdict::UnknownSender);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    ASSERT_EQ(inbox.receive(answering(b, kT0 + 4, kT0), false, kT0 + 41).presence,
              PartyInboxResult::Presence::Joined);

    auto members = inbox.members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_LT(members[0].id, members[1].id);
    if (members[0].id == c.id())
        std::swap(members[0], members[1]);
    EXPECT_EQ(members[0].nickname, "영희");
    EXPECT_EQ(members[1].nickname, "민수");
    EXPECT_EQ(members[1].lastHeardAtMs, kT0 + 30);

    // Two hours later its connection breaks and the broker sends the will.
    r = inbox.receive(will, false, kT0 + 2 * kHour);
    EXPECT_EQ(r.verdict, PartyVerdict::Accepted);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Left);
    EXPECT_EQ(r.nickname, "민수");
    members = inbox.members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].id, b.id());
    EXPECT_EQ(inbox.receive(will, false, kT0 + 2 * kHour).verdict, PartyVerdict::UnknownSender);
}

// After the broker was away: a member whose Leave was lost then is listed no more once the connection is
// back; one that answers the Hello is listed again without a second "joined", its replay window kept.
TEST_F(PartyInboxTest, ForgetsWhoIsHereOnReconnectingUntilTheyAnswer)
{
    PartySender c(key, "민수", test::signer(4));
    ASSERT_EQ(inbox.receive(answering(b, kT0, kT0), false, kT0 + 10).presence,
              PartyInboxResult::Presence::Joined);
    const Bytes old = answering(c, kT0 + 1, kT0);
    ASSERT_EQ(inbox.receive(old, false, kT0 + 20).presence, PartyInboxResult::Presence::Joined);
    ASSERT_EQ(inbox.members().size(), 2u);

    inbox.forgetPresence();
    EXPECT_TRUE(inbox.members().empty());
    // A Leave from one not heard from since counts for nothing.
    EXPECT_EQ(inbox.receive(c.sealLeave(kT0 + 30), false, kT0 + 40).verdict, PartyVerdict::UnknownSender);
    PartyInboxResult r = inbox.receive(b.sealHello(false, kT0 + 50), false, kT0 + 60);
    EXPECT_EQ(r.verdict, PartyVerdict::Accepted);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    const auto members = inbox.members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].id, b.id());
    EXPECT_EQ(inbox.receive(old, false, kT0 + 70).verdict, PartyVerdict::Replayed);
}

// Messages a member sealed, captured from the broker and published again later (live, or kept on the
// broker): none of them changes a board or lists anyone, whichever member gets them.
enum class Receiver
{
    HeardItLive,   // was there when it was sent, and took it
    JoinedAfterIt, // its sender's Hello came after it was sent
    NeverHeardIt,  // the sender had left, with its id, before this member joined
};

// What was captured: A's Operation or state; A's Hello answering a challenge (of ours where we heard
// it, of another member's where we did not); A's first Hello, asking who is there.
enum class Captured
{
    Operation,
    State,
    Hello,
    AskingHello,
};

struct ReplayCase
{
    const char* name;
    Captured what;
    Receiver receiver;
    bool retained;
    std::int64_t after; // published again this long after it was sent
    PartyVerdict expected;
};

class PartyInboxReplayTest : public PartyInboxTest, public ::testing::WithParamInterface<ReplayCase>
{
};

TEST_P(PartyInboxReplayTest, ACapturedMessageChangesNothing)
{
    const ReplayCase& c = GetParam();
    skew = kHour;
    const Bytes asking = a.sealHello(true, theirs(kT0 - 300), 99);
    const Bytes hello = c.receiver == Receiver::HeardItLive ? answering(a, theirs(kT0), kT0 - 100)
                                                            : a.sealHello(false, theirs(kT0), 7, 0x5eed);
    const PartySlotReport press{3, {true, theirs(kT0) + 419'000, false, 0}, theirs(kT0)};
    const Bytes op =
        a.sealReports(c.what == Captured::State ? PartyMessageKind::BoardState : PartyMessageKind::Operation,
                      PartyBoard::Hyulpoong, std::span(&press, 1), theirs(kT0 + 100));
    switch (c.receiver) {
    case Receiver::HeardItLive:
        ASSERT_EQ(inbox.receive(asking, false, kT0 - 270).verdict, PartyVerdict::Challenged);
        ASSERT_EQ(inbox.receive(hello, false, kT0 + 30).verdict, PartyVerdict::Accepted);
        ASSERT_EQ(inbox.receive(op, false, kT0 + 130).verdict, PartyVerdict::Accepted);
        break;
    case Receiver::JoinedAfterIt:
        // We joined; A answered our Hello.
        ASSERT_EQ(inbox.receive(answering(a, theirs(kT0 + 200), kT0 + 150), false, kT0 + 230).verdict,
                  PartyVerdict::Accepted);
        break;
    case Receiver::NeverHeardIt:
        break;
    }
    const Bytes& captured = c.what == Captured::AskingHello ? asking : c.what == Captured::Hello ? hello : op;
    const auto membersBefore = inbox.members().size();
    const PartyInboxResult r = inbox.receive(captured, c.retained, kT0 + 100 + c.after);
    EXPECT_EQ(r.verdict, c.expected) << partyVerdictName(r.verdict);
    EXPECT_TRUE(r.boards.empty());
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    EXPECT_EQ(inbox.members().size(), membersBefore);
}

constexpr auto kOp = Captured::Operation;
constexpr auto kState = Captured::State;

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyInboxReplayTest,
    ::testing::Values(
        ReplayCase{"OperationAgainSoon", kOp, Receiver::HeardItLive, false, 5000, PartyVerdict::Replayed},
        ReplayCase{"OperationAgainLater", kOp, Receiver::HeardItLive, false, kHour, PartyVerdict::Replayed},
        ReplayCase{"StateAgainLive", kState, Receiver::HeardItLive, false, 10 * kMinute,
                   PartyVerdict::Replayed},
        ReplayCase{"StateAgainRetained", kState, Receiver::HeardItLive, true, 10 * kMinute,
                   PartyVerdict::UnexpectedRetained},
        ReplayCase{"HelloAgain", Captured::Hello, Receiver::HeardItLive, false, kHour,
                   PartyVerdict::Replayed},
        ReplayCase{"AskingHelloAgain", Captured::AskingHello, Receiver::HeardItLive, false, kHour,
                   PartyVerdict::Replayed},
        ReplayCase{"OperationToAJoiner", kOp, Receiver::JoinedAfterIt, false, 5000, PartyVerdict::Replayed},
        ReplayCase{"StateToAJoiner", kState, Receiver::JoinedAfterIt, false, 5000, PartyVerdict::Replayed},
        ReplayCase{"StateToAJoinerRetained", kState, Receiver::JoinedAfterIt, true, 5000,
                   PartyVerdict::UnexpectedRetained},
        ReplayCase{"OperationOfOneGone", kOp, Receiver::NeverHeardIt, false, 90 * kMinute,
                   PartyVerdict::UnknownSender},
        ReplayCase{"StateOfOneGone", kState, Receiver::NeverHeardIt, false, 90 * kMinute,
                   PartyVerdict::UnknownSender},
        ReplayCase{"StateOfOneGoneRetained", kState, Receiver::NeverHeardIt, true, 90 * kMinute,
                   PartyVerdict::UnexpectedRetained},
        ReplayCase{"HelloOfOneGone", Captured::Hello, Receiver::NeverHeardIt, false, 90 * kMinute,
                   PartyVerdict::UnknownSender},
        // Answered with a challenge that a recording cannot answer: that is all.
        ReplayCase{"AskingHelloOfOneGone", Captured::AskingHello, Receiver::NeverHeardIt, false, 90 * kMinute,
                   PartyVerdict::Challenged}),
    [](const auto& info) { return std::string(info.param.name); });

// The handshake as a newcomer's Hello goes through it: it is heard only when it answers a challenge this
// inbox drew less than a minute before; it is answered with a challenge while it is a stranger that asks,
// with the last word when it answered us with a challenge of its own.
struct HandshakeCase
{
    const char* name;
    bool asks;
    std::uint64_t challenge;      // the Hello's own
    std::int64_t answersDrawnAgo; // the challenge it answers was drawn this long before it came; < 0: none
    PartyVerdict expected;
    std::uint64_t answer;
    bool answerWithChallenge;
};

class PartyInboxHandshakeTest : public PartyInboxTest, public ::testing::WithParamInterface<HandshakeCase>
{
};

TEST_P(PartyInboxHandshakeTest, HearsANewcomerOnlyWhenItAnswersAFreshChallenge)
{
    const HandshakeCase& c = GetParam();
    const std::uint64_t ours = inbox.issueChallenge(kT0 - std::max<std::int64_t>(c.answersDrawnAgo, 0));
    const PartyInboxResult r = inbox.receive(
        a.sealHello(c.asks, kT0, c.challenge, c.answersDrawnAgo < 0 ? 0x5eed : ours), false, kT0);
    EXPECT_EQ(r.verdict, c.expected) << partyVerdictName(r.verdict);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.answerWithChallenge, c.answerWithChallenge);
    EXPECT_EQ(r.sendBoards, c.answer != 0);
    const bool heard = c.expected == PartyVerdict::Accepted;
    EXPECT_EQ(inbox.members().size(), heard ? 1u : 0u);
    EXPECT_EQ(r.presence, heard ? PartyInboxResult::Presence::Joined : PartyInboxResult::Presence::None);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyInboxHandshakeTest,
    ::testing::Values(
        HandshakeCase{"AsksWithAChallenge", true, 42, -1, PartyVerdict::Challenged, 42, true},
        HandshakeCase{"AsksWithoutAChallenge", true, 0, -1, PartyVerdict::UnknownSender, 0, false},
        HandshakeCase{"AnswersSomeoneElse", false, 42, -1, PartyVerdict::UnknownSender, 0, false},
        HandshakeCase{"AnswersUsWithAChallenge", false, 42, 1000, PartyVerdict::Accepted, 42, false},
        HandshakeCase{"AnswersUsLastWord", false, 0, 1000, PartyVerdict::Accepted, 0, false},
        HandshakeCase{"AnswersUsAtTheLastMoment", false, 0, PartyInbox::kChallengeLifetimeMs,
                      PartyVerdict::Accepted, 0, false},
        HandshakeCase{"AnswersUsTooLate", false, 42, PartyInbox::kChallengeLifetimeMs + 1,
                      PartyVerdict::UnknownSender, 0, false},
        // Asks and answers us: a member that came back answering a joiner's Hello of ours.
        HandshakeCase{"AsksAndAnswersUs", true, 42, 1000, PartyVerdict::Accepted, 42, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Recorded Hellos that ask, played back by the thousand from many ids: a bounded number is answered.
TEST_F(PartyInboxTest, AnswersABoundedNumberOfStrangers)
{
    int answered = 0;
    for (int i = 0; i < 1000; ++i) {
        PartySender stranger(key, "", test::crowdSigner(std::uint32_t(i)));
        answered += inbox.receive(stranger.sealHello(true, kT0, 42), false, kT0 + i).answer != 0;
    }
    EXPECT_EQ(answered, PartyInbox::kStrangersBurst);
    EXPECT_TRUE(inbox.members().empty());
}

// An operation this member missed live (its connection was away) and that someone sends again later than
// a network delays a message: too old, whether or not it is a recording.
TEST_F(PartyInboxTest, DropsAMissedOperationSentAgainLaterThanANetworkDelays)
{
    ASSERT_EQ(inbox.receive(answering(a, kT0, kT0), false, kT0 + 30).verdict, PartyVerdict::Accepted);
    const Bytes missed = aPress(3, kT0 + 1000, kT0 + 1000);
    const Bytes next = aPress(4, kT0 + 2000, kT0 + 2000);
    ASSERT_EQ(inbox.receive(next, false, kT0 + 2030).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.receive(missed, false, kT0 + 1000 + PartyInbox::kMaxLiveDelayMs + 31).verdict,
              PartyVerdict::TooOld);
    // Within the delay, it is a message late on the way: taken, at the moment it was sent.
    const Bytes late = aPress(5, kT0 + 3000, kT0 + 3000);
    const PartyInboxResult r = inbox.receive(late, false, kT0 + 3000 + PartyInbox::kMaxLiveDelayMs);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted);
    expectNear(r.boards[0].slots[0].doneAtMs, kT0 + 3000, "the press");
}

// A member with the key draws a new sender id for every message, a thousand a second for ten seconds, and
// half of them leave at once: the party takes a bounded number of newcomers and of their operations,
// keeps listing and hearing the members who were here before, and remembers a bounded number of ids.
TEST_F(PartyInboxTest, BoundsAFloodFromFreshIdsAsAWhole)
{
    ASSERT_EQ(inbox.receive(answering(a, kT0 - 2 * kMinute, kT0 - 2 * kMinute), false, kT0 - 2 * kMinute + 30)
                  .verdict,
              PartyVerdict::Accepted);
    std::vector<PartySender> flooders;
    int newcomers = 0;
    int operations = 0;
    int aHeard = 0;
    for (int i = 0; i < 10'000; ++i) {
        const std::int64_t at = kT0 + i;
        PartySender fresh(key, "폭주", test::crowdSigner(std::uint32_t(i)));
        // Each answers a challenge of ours (the flooder is a member: it hears them).
        if (inbox.receive(answering(fresh, at, at), false, at).verdict == PartyVerdict::Accepted) {
            ++newcomers;
            // Every other one leaves at once, so that its place is free for the next.
            if (i % 2 == 0)
                flooders.push_back(fresh);
            else
                inbox.receive(fresh.sealLeave(at), false, at);
        }
        // The flooders heard press in turn, one each millisecond.
        if (!flooders.empty()) {
            PartySender& flooder = flooders[std::size_t(i) % flooders.size()];
            const Bytes press =
                flooder.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, at);
            operations += inbox.receive(press, false, at).verdict == PartyVerdict::Accepted;
        }
        // A presses once a second and is heard each time.
        if (i % 1000 == 0)
            aHeard += inbox.receive(aPress(1 + i / 1000 % 9, at, at), false, at + 20).verdict ==
                      PartyVerdict::Accepted;
    }
    EXPECT_LE(newcomers, PartyInbox::kNewMembersBurst + PartyInbox::kNewMembersPerMinute / 6 + 1);
    // Newcomers share half the party's burst and rate.
    EXPECT_LE(operations, PartyInbox::kPartyBurst / 2 + PartyInbox::kPartyPerSecond * 10);
    EXPECT_EQ(aHeard, 10);
    const auto members = inbox.members();
    EXPECT_LE(members.size(), PartyInbox::kMaxMembers);
    EXPECT_TRUE(
        std::any_of(members.begin(), members.end(), [&](const PartyMember& m) { return m.id == a.id(); }));
}

// The ids remembered are bounded; a newcomer takes the place of one that left, never of a member here.
TEST_F(PartyInboxTest, KeepsTheMembersHereBeforeAnyNewcomer)
{
    std::int64_t at = kT0;
    std::vector<PartySender> someone;
    for (int i = 0; i <= int(PartyInbox::kMaxMembers); ++i)
        someone.emplace_back(key, "", test::crowdSigner(std::uint32_t(i)));
    PartySender& newcomer = someone.back();
    // Members come at the pace the party takes them, until it is full.
    for (int i = 0; i < int(PartyInbox::kMaxMembers); ++i) {
        at += 10 * kMinute;
        ASSERT_EQ(inbox.receive(answering(someone[std::size_t(i)], at, at), false, at).verdict,
                  PartyVerdict::Accepted)
            << i;
    }
    at += 10 * kMinute;
    EXPECT_EQ(inbox.receive(answering(newcomer, at, at), false, at).verdict, PartyVerdict::PartyFull);
    // Member 5 leaves: the newcomer takes its place.
    ASSERT_EQ(inbox.receive(someone[5].sealLeave(at), false, at).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.receive(answering(newcomer, at + 1, at), false, at + 1).verdict, PartyVerdict::Accepted);
    const auto members = inbox.members();
    EXPECT_EQ(members.size(), PartyInbox::kMaxMembers);
    EXPECT_FALSE(std::any_of(members.begin(), members.end(),
                             [&](const PartyMember& m) { return m.id == someone[5].id(); }));
    // Member 5's record went: what it sent again is from nobody heard.
    EXPECT_EQ(
        inbox
            .receive(someone[5].sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, at),
                     false, at + 2)
            .verdict,
        PartyVerdict::UnknownSender);
}

} // namespace
} // namespace vek
