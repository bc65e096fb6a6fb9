// What a member acts on: messages placed on its own clock whatever the sender's clock says; replays,
// floods, strangers and messages from the far past or future dropped; retained board states held until
// their sender's clock is known; members coming and going.
#include "core/party/PartyInbox.h"

#include "core/party/PartySender.h"
#include "tests/party/PartyTestData.h"

#include <functional>
#include <gtest/gtest.h>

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
    // A joins: its hello takes 40 ms on the way.
    PartyInboxResult r = inbox.receive(a.sealHello(true, theirs(kT0)), false, kT0 + 40);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted) << partyVerdictName(r.verdict);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);
    EXPECT_TRUE(r.replyHello);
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
                         // The last: the hello, 40 ms on the way, reads exactly the most ahead taken.
                         ::testing::Values(-kHour, -1000, 0, 30 * kMinute, kHour, 89 * kMinute,
                                           PartyInbox::kMaxClockSkewMs + 40),
                         [](const auto& info) {
                             const std::int64_t seconds = info.param / 1000;
                             return (seconds < 0 ? "Behind" : "Ahead") + std::to_string(std::abs(seconds)) +
                                    "s";
                         });

// A sender's clock reading at exactly the furthest from ours that is taken, and a millisecond past it.
struct ClockBoundCase
{
    const char* name;
    bool retained;
    std::int64_t readingLessArrival; // the sender's clock reading in the message, less our clock
    PartyVerdict expected;
};

class PartyInboxClockBoundTest : public PartyInboxTest, public ::testing::WithParamInterface<ClockBoundCase>
{
};

TEST_P(PartyInboxClockBoundTest, TakesAReadingUpToTheBoundAndNotPast)
{
    const ClockBoundCase& c = GetParam();
    const std::int64_t reading = kT0 + c.readingLessArrival;
    const Bytes payload = c.retained ? a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong,
                                                     oneSlotAt(reading), reading)
                                     : a.sealHello(false, reading);
    const PartyInboxResult r = inbox.receive(payload, c.retained, kT0);
    EXPECT_EQ(r.verdict, c.expected) << partyVerdictName(r.verdict);
    EXPECT_EQ(inbox.members().size(), c.expected == PartyVerdict::Accepted ? 1u : 0u);
}

constexpr std::int64_t kMostSkew = PartyInbox::kMaxClockSkewMs;
constexpr std::int64_t kOldestRetained = PartyInbox::kMaxClockSkewMs + PartyInbox::kMaxRetainedAgeMs;

INSTANTIATE_TEST_SUITE_P(
    Bounds, PartyInboxClockBoundTest,
    ::testing::Values(
        ClockBoundCase{"LiveMostAhead", false, kMostSkew, PartyVerdict::Accepted},
        ClockBoundCase{"LiveJustPastMostAhead", false, kMostSkew + 1, PartyVerdict::ClockOutOfRange},
        ClockBoundCase{"LiveMostBehind", false, -kMostSkew, PartyVerdict::Accepted},
        ClockBoundCase{"LiveJustPastMostBehind", false, -kMostSkew - 1, PartyVerdict::ClockOutOfRange},
        // A retained state waits for its sender's clock, so it may read as far back as a clock behind
        // by the most skew taken would show a state of the greatest age.
        ClockBoundCase{"RetainedMostAhead", true, kMostSkew, PartyVerdict::Pending},
        ClockBoundCase{"RetainedJustPastMostAhead", true, kMostSkew + 1, PartyVerdict::ClockOutOfRange},
        ClockBoundCase{"RetainedOldest", true, -kOldestRetained, PartyVerdict::Pending},
        ClockBoundCase{"RetainedJustPastOldest", true, -kOldestRetained - 1, PartyVerdict::ClockOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_FALSE(r.replyHello);
    EXPECT_TRUE(inbox.members().empty());
    EXPECT_EQ(inbox.count(GetParam().expected), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyInboxDropTest,
    ::testing::Values(DropCase{"Garbage", [](auto&, auto&) { return Bytes(kPartySealedBytes, 'x'); }, false,
                               kT0, PartyVerdict::Undecodable, PartyDecodeError::UnknownFormat},
                      DropCase{"Oversized", [](auto&, auto&) { return Bytes(4096, 1); }, false, kT0,
                               PartyVerdict::Undecodable, PartyDecodeError::TooLarge},
                      DropCase{"Empty", [](auto&, auto&) { return Bytes(); }, false, kT0,
                               PartyVerdict::Undecodable, PartyDecodeError::TooShort},
                      DropCase{
                          "AnotherPartysKey",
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
                                   return a.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong,
                                                        kOneSlot, kT0);
                               },
                               true, kT0, PartyVerdict::UnexpectedRetained},
                      DropCase{"RetainedHello", [](auto&, PartySender& a) { return a.sealHello(false, kT0); },
                               true, kT0, PartyVerdict::UnexpectedRetained},
                      DropCase{"LiveFrom91MinutesAhead",
                               [](auto&, PartySender& a) { return a.sealHello(true, kT0 + 91 * kMinute); },
                               false, kT0, PartyVerdict::ClockOutOfRange},
                      DropCase{"LiveFrom91MinutesBack",
                               [](auto&, PartySender& a) { return a.sealHello(true, kT0 - 91 * kMinute); },
                               false, kT0, PartyVerdict::ClockOutOfRange},
                      DropCase{"RetainedFrom91MinutesAhead",
                               [](auto&, PartySender& a) {
                                   return a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong,
                                                        kOneSlot, kT0 + 91 * kMinute);
                               },
                               true, kT0, PartyVerdict::ClockOutOfRange},
                      DropCase{"RetainedFromADayAndTwoHoursBack",
                               [](auto&, PartySender& a) {
                                   return a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong,
                                                        kOneSlot, kT0 - 26 * kHour);
                               },
                               true, kT0, PartyVerdict::ClockOutOfRange},
                      DropCase{"LeaveFromNobodyHere", [](auto&, PartySender& a) { return a.sealLeave(kT0); },
                               false, kT0, PartyVerdict::UnknownSender}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartyInboxTest, TakesEachMessageOnce)
{
    const Bytes hello = a.sealHello(false, kT0);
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
        EXPECT_EQ(inbox.receive(a.sealHello(false, kT0), false, kT0).verdict, PartyVerdict::Accepted) << i;
    EXPECT_EQ(inbox.receive(a.sealHello(false, kT0), false, kT0).verdict, PartyVerdict::RateLimited);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 199).verdict, PartyVerdict::RateLimited);
    // Another member is not held back by A's flood.
    EXPECT_EQ(inbox.receive(b.sealHello(false, kT0), false, kT0).verdict, PartyVerdict::Accepted);
    // 5 a second: one every 200 ms.
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 200).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 300).verdict, PartyVerdict::RateLimited);
    EXPECT_EQ(inbox.receive(aPress(1, kT0, kT0), false, kT0 + 400).verdict, PartyVerdict::Accepted);
    EXPECT_EQ(inbox.count(PartyVerdict::RateLimited), 3u);
}

TEST_F(PartyInboxTest, DropsALiveMessageFromTheFarPastOfItsSender)
{
    ASSERT_EQ(inbox.receive(a.sealHello(false, kT0), false, kT0 + 20).verdict, PartyVerdict::Accepted);
    // Held up 11 minutes on the way: too old to act on.
    EXPECT_EQ(inbox.receive(aPress(1, kT0 + 1000, kT0 + 1000), false, kT0 + 1000 + 11 * kMinute).verdict,
              PartyVerdict::TooOld);
    // Held up 9 minutes: taken, and its times say so.
    const std::int64_t pressed = kT0 + 2000;
    const PartyInboxResult r = inbox.receive(aPress(2, pressed, pressed), false, pressed + 9 * kMinute);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted);
    ASSERT_EQ(r.boards.size(), 1u);
    expectNear(r.boards[0].slots[0].doneAtMs, pressed, "the press");
    expectNear(r.boards[0].slots[0].state.dueAtMs, pressed + 419'000, "the due moment");
}

TEST_F(PartyInboxTest, HoldsARetainedStateUntilItsSendersClockIsKnown)
{
    skew = kHour;
    // A pressed slot 3 two minutes ago and has said nothing since; its board state waited on the broker.
    const std::int64_t pressed = kT0 - 2 * kMinute;
    const Bytes retained = aState(pressed, pressed + 500);
    PartyInboxResult r = inbox.receive(retained, true, kT0);
    EXPECT_EQ(r.verdict, PartyVerdict::Pending);
    EXPECT_TRUE(r.boards.empty());
    EXPECT_EQ(inbox.nextReleaseAtMs(), kT0 + PartyInbox::kPendingWaitMs);
    EXPECT_TRUE(inbox.releaseOverdue(kT0 + 1000).empty());

    // A answers our hello: now its clock is known, and the state comes with the answer.
    r = inbox.receive(a.sealHello(false, theirs(kT0 + 300)), false, kT0 + 330);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);
    ASSERT_EQ(r.boards.size(), 1u);
    ASSERT_EQ(r.boards[0].slots.size(), 1u);
    // The slot is due 419 s after the press by our clock, though A's clock is an hour ahead.
    expectNear(r.boards[0].slots[0].state.dueAtMs, pressed + 419'000 + 30, "the due moment");
    expectNear(r.boards[0].slots[0].doneAtMs, pressed + 30, "the press");
    EXPECT_FALSE(inbox.nextReleaseAtMs().has_value());
    EXPECT_TRUE(inbox.releaseOverdue(kT0 + kHour).empty());

    // The broker sends it again after a reconnect: nothing new.
    EXPECT_EQ(inbox.receive(retained, true, kT0 + kMinute).verdict, PartyVerdict::Replayed);

    // A retained state of a sender whose clock is known is placed at once.
    r = inbox.receive(aState(kT0, kT0 + kMinute), true, kT0 + 2 * kMinute);
    ASSERT_EQ(r.verdict, PartyVerdict::Accepted);
    expectNear(r.boards[0].slots[0].state.dueAtMs, kT0 + 419'000 + 30, "the due moment");
}

TEST_F(PartyInboxTest, ReleasesARetainedStateOfASilentSenderTrustingItsClock)
{
    // Two states of the board came; only the last is held.
    EXPECT_EQ(inbox.receive(aState(kT0 - 9 * kMinute, kT0 - 9 * kMinute), true, kT0).verdict,
              PartyVerdict::Pending);
    const std::int64_t pressed = kT0 - 3 * kMinute;
    EXPECT_EQ(inbox
                  .receive(b.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong,
                                         std::vector<PartySlotReport>{
                                             {4, {true, pressed + 419'000, false, 0}, pressed}},
                                         pressed + 1000),
                           true, kT0 + 100)
                  .verdict,
              PartyVerdict::Pending);
    EXPECT_EQ(inbox.nextReleaseAtMs(), kT0 + 100 + PartyInbox::kPendingWaitMs);
    EXPECT_TRUE(inbox.releaseOverdue(kT0 + 100 + PartyInbox::kPendingWaitMs - 1).empty());
    const auto released = inbox.releaseOverdue(kT0 + 100 + PartyInbox::kPendingWaitMs);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].sender, b.id());
    ASSERT_EQ(released[0].slots.size(), 1u);
    EXPECT_EQ(released[0].slots[0].key, 4);
    EXPECT_EQ(released[0].slots[0].state.dueAtMs, pressed + 419'000);
    EXPECT_EQ(released[0].slots[0].doneAtMs, pressed);
    EXPECT_FALSE(inbox.nextReleaseAtMs().has_value());
    // Nobody spoke live: nobody is listed as here.
    EXPECT_TRUE(inbox.members().empty());
}

// A held retained state is as old as its sender's clock, once known, says: one sent more than a day
// before it came is never handed to the merge, whether its sender answers (and its clock shows the age)
// or stays silent (and its clock is trusted).
struct HeldAgeCase
{
    const char* name;
    std::int64_t skew;    // the sender's clock less ours
    bool answers;         // the sender answers our hello; otherwise it is released as overdue
    std::int64_t sentAgo; // by our clock, when it came
    bool kept;
};

class PartyInboxHeldAgeTest : public PartyInboxTest, public ::testing::WithParamInterface<HeldAgeCase>
{
};

TEST_P(PartyInboxHeldAgeTest, MergesAHeldStateOnlyWhenItIsNotADayOld)
{
    const HeldAgeCase& c = GetParam();
    skew = c.skew;
    const std::int64_t sent = kT0 - c.sentAgo;
    ASSERT_EQ(inbox.receive(aState(sent - 1000, sent), true, kT0).verdict, PartyVerdict::Pending);

    std::vector<PartyBoardReports> merged;
    if (c.answers) {
        const PartyInboxResult r = inbox.receive(a.sealHello(false, theirs(kT0 + 300)), false, kT0 + 330);
        ASSERT_EQ(r.verdict, PartyVerdict::Accepted) << partyVerdictName(r.verdict);
        merged = r.boards;
    } else {
        merged = inbox.releaseOverdue(kT0 + PartyInbox::kPendingWaitMs);
    }
    ASSERT_EQ(merged.size(), c.kept ? 1u : 0u);
    if (c.kept) {
        ASSERT_EQ(merged[0].slots.size(), 1u);
        expectNear(merged[0].slots[0].doneAtMs, sent - 1000, "the press");
    }
    // Nothing stays held to come out later.
    EXPECT_FALSE(inbox.nextReleaseAtMs().has_value());
    EXPECT_TRUE(inbox.releaseOverdue(kT0 + kHour).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyInboxHeldAgeTest,
    ::testing::Values(
        // The reading alone says 23 hours; the clock, once known, a day and a minute.
        HeldAgeCase{"AnswersClockAheadADayOld", kHour, true, 24 * kHour + kMinute, false},
        // The reading alone says 24.5 hours; the clock, once known, 23.5.
        HeldAgeCase{"AnswersClockBehindYounger", -kHour, true, 23 * kHour + 30 * kMinute, true},
        HeldAgeCase{"SilentADayOld", 0, false, 24 * kHour + kMinute, false},
        HeldAgeCase{"SilentClockBehindADayOldByIt", -kHour, false, 23 * kHour + 30 * kMinute, false},
        HeldAgeCase{"SilentYounger", 0, false, 24 * kHour - kMinute, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartyInboxTest, DropsARetainedStateOlderThanADay)
{
    ASSERT_EQ(inbox.receive(a.sealHello(false, kT0), false, kT0 + 20).verdict, PartyVerdict::Accepted);
    const Bytes old = a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong, kOneSlot,
                                    kT0 - 24 * kHour - kMinute);
    EXPECT_EQ(inbox.receive(old, true, kT0).verdict, PartyVerdict::TooOld);
    const Bytes young =
        a.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong, kOneSlot, kT0 - 23 * kHour);
    EXPECT_EQ(inbox.receive(young, true, kT0).verdict, PartyVerdict::Accepted);
}

TEST_F(PartyInboxTest, FollowsWhoIsHere)
{
    // C's last will, sealed as it connects, long before it is sent.
    PartySender c(key, "민수", test::signer(4));
    const Bytes will = c.sealLeave(kT0);

    PartyInboxResult r = inbox.receive(c.sealHello(true, kT0 + 1), false, kT0 + 20);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);
    EXPECT_TRUE(r.replyHello);
    EXPECT_EQ(r.nickname, "민수");
    r = inbox.receive(c.sealHello(false, kT0 + 2), false, kT0 + 30);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::None);
    EXPECT_FALSE(r.replyHello);
    // A member who only ever pressed is here too.
    r = inbox.receive(b.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, kOneSlot, kT0 + 3),
                      false, kT0 + 40);
    EXPECT_EQ(r.presence, PartyInboxResult::Presence::Joined);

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
    ASSERT_EQ(inbox.receive(b.sealHello(true, kT0), false, kT0 + 10).presence,
              PartyInboxResult::Presence::Joined);
    const Bytes old = c.sealHello(true, kT0 + 1);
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

TEST_F(PartyInboxTest, RemembersABoundedNumberOfSenders)
{
    for (int i = 0; i < 300; ++i) {
        PartySender someone(key, "", test::signer(std::uint8_t(i), std::uint8_t(1 + i / 256)));
        ASSERT_EQ(inbox.receive(someone.sealHello(false, kT0 + i), false, kT0 + i + 10).verdict,
                  PartyVerdict::Accepted);
    }
    const auto members = inbox.members();
    EXPECT_EQ(members.size(), PartyInbox::kMaxSenders);
    // The ones heard from longest ago went.
    const auto kept = [&members](int i) {
        const PartySenderId id = test::signer(std::uint8_t(i), std::uint8_t(1 + i / 256)).id();
        return std::any_of(members.begin(), members.end(),
                           [&id](const PartyMember& m) { return m.id == id; });
    };
    EXPECT_FALSE(kept(43));
    EXPECT_TRUE(kept(44));
    EXPECT_TRUE(kept(299));
}

} // namespace
} // namespace vek
