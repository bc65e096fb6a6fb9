// What this member sends: its times relative to the send instant, values brought into the ranges
// receivers accept, a counter that goes up by one per message, a fresh id per sender.
#include "core/party/PartySender.h"

#include "core/party/PartyCodec.h"
#include "tests/party/PartyTestData.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

using test::kSomeMomentMs;
using test::partyKey;
using test::senderId;

// The tests give a PartySender slot reports holding absolute clock times and check the relative,
// clamped slots it puts on the wire. reportsMessage returns the message unsealed, so the first
// tests compare its fields directly. The seal methods return bytes, which are either checked for
// being empty or opened again with openPartyMessage and the same party key. Every instant is an
// offset from this one constant and is passed in by the caller, so the expected differences are
// exact.
constexpr std::int64_t kNow = kSomeMomentMs;

TEST(PartySenderTest, SendsTimesRelativeToTheSendInstant)
{
    // The signing key is fixed because the sender's id follows from it: signer(9) has to give
    // senderId(9) in the message below.
    PartySender sender(partyKey(), "철수", test::signer(9));
    // Pressed 3.5 s ago, while the broker was away; due in 415.5 s.
    const std::vector<PartySlotReport> slots = {{3, {true, kNow + 415'500, false, -10}, kNow - 3'500},
                                                {1, {false, 0, true, 0}, kNow - 3'500}};
    // The reports go in as key 3, then key 1, and the slots are expected back in key order. Due
    // times become due minus now, and done times become now minus done, so kNow - 3'500 turns into
    // an age of 3'500.
    const PartyMessage m =
        sender.reportsMessage(PartyMessageKind::Operation, PartyBoard::Hyulpoong, slots, kNow);
    EXPECT_EQ(m.sender, senderId(9));
    EXPECT_EQ(m.nickname, "철수");
    EXPECT_EQ(m.sentAtMs, kNow);
    ASSERT_EQ(m.slots.size(), 2u);
    EXPECT_EQ(m.slots[0], (PartyWireSlot{1, false, true, 0, 0, 3'500}));
    EXPECT_EQ(m.slots[1], (PartyWireSlot{3, true, false, 415'500, -10, 3'500}));
}

struct ClampCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique in the suite and
    // made of letters and digits.
    const char* name;
    PartyBoard board;
    PartySlotReport report;
    PartyWireSlot expected;
};

class PartySenderClampTest : public ::testing::TestWithParam<ClampCase>
{
};

// Each case sends a single report, so a failure points at one value and one rule.
TEST_P(PartySenderClampTest, BringsValuesIntoRange)
{
    PartySender sender(partyKey(), "", test::signer(9));
    // A reference is enough here: the parameter outlives the test body, and the one-element span
    // below points straight at it.
    const PartySlotReport& report = GetParam().report;
    const PartyMessage m =
        sender.reportsMessage(PartyMessageKind::BoardState, GetParam().board, std::span(&report, 1), kNow);
    ASSERT_EQ(m.slots.size(), 1u);
    EXPECT_EQ(m.slots[0], GetParam().expected);
    // Passing the receiver's own check ties the sender's limits to the accepted ranges; if one
    // side changes alone, this fails even where the expected slot still matches.
    EXPECT_EQ(checkPartyMessage(m), PartyDecodeError::None);
}

// Due times are held between -86'400'000 ms and, on Buyodo, 1'080'000 ms; ages between 0 and
// 86'400'000 ms. The INT64_MIN case matters because a plain now minus done would overflow a signed
// 64-bit value before any clamp could act. An idle slot's due time is sent as 0 whatever the
// report holds. A correction is cut toward zero to a multiple of ten, so -25 gives -20, while 30
// gives 0 and INT32_MIN stops at -86'400.
INSTANTIATE_TEST_SUITE_P(Cases, PartySenderClampTest,
                         ::testing::Values(ClampCase{"OverdueTwoDays",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {true, kNow - 2 * 86'400'000, false, 0}, kNow},
                                                     {2, true, false, -86'400'000, 0, 0}},
                                           ClampCase{"DueFarAhead",
                                                     PartyBoard::Buyodo,
                                                     {2, {true, kNow + 5'000'000, false, 0}, kNow},
                                                     {2, true, false, 1'080'000, 0, 0}},
                                           ClampCase{"DueAtTheEndOfTime",
                                                     PartyBoard::Buyodo,
                                                     {2, {true, INT64_MAX, false, 0}, kNow},
                                                     {2, true, false, 1'080'000, 0, 0}},
                                           ClampCase{"DoneInTheFuture",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {}, kNow + 9'000},
                                                     {2, false, false, 0, 0, 0}},
                                           ClampCase{"DoneTwoDaysAgo",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {}, kNow - 2 * 86'400'000},
                                                     {2, false, false, 0, 0, 86'400'000}},
                                           ClampCase{"DoneAtTheStartOfTime",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {}, INT64_MIN},
                                                     {2, false, false, 0, 0, 86'400'000}},
                                           ClampCase{"IdleDueIgnored",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {false, kNow + 5, false, 0}, kNow},
                                                     {2, false, false, 0, 0, 0}},
                                           ClampCase{"CorrectionPositive",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {true, kNow, false, 30}, kNow},
                                                     {2, true, false, 0, 0, 0}},
                                           ClampCase{"CorrectionNotAStep",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {true, kNow, false, -25}, kNow},
                                                     {2, true, false, 0, -20, 0}},
                                           ClampCase{"CorrectionHuge",
                                                     PartyBoard::Hyulpoong,
                                                     {2, {true, kNow, false, INT32_MIN}, kNow},
                                                     {2, true, false, 0, -86'400, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartySenderTest, LeavesOutKeysTheBoardHasNotAndRepeats)
{
    PartySender sender(partyKey(), "", test::signer(9));
    // Buyodo has no key 7 or 0, so both are dropped. Key 6 comes twice, first running and then
    // idle, and the first report is the one that stays.
    const std::vector<PartySlotReport> slots = {
        {7, {}, kNow}, {0, {}, kNow}, {6, {true, kNow + 1, false, 0}, kNow}, {6, {}, kNow}, {1, {}, kNow}};
    const PartyMessage m =
        sender.reportsMessage(PartyMessageKind::Operation, PartyBoard::Buyodo, slots, kNow);
    ASSERT_EQ(m.slots.size(), 2u);
    EXPECT_EQ(m.slots[0].key, 1);
    EXPECT_EQ(m.slots[1], (PartyWireSlot{6, true, false, 1, 0, 0}));
    // Nothing left: nothing to send.
    const std::vector<PartySlotReport> none = {{7, {}, kNow}};
    // An Operation without slots yields empty bytes, which a caller has to treat as no message.
    EXPECT_TRUE(sender.sealReports(PartyMessageKind::Operation, PartyBoard::Buyodo, none, kNow).empty());
    // A BoardState is still sealed when no slot is left, unlike an Operation with the same input.
    EXPECT_FALSE(sender.sealReports(PartyMessageKind::BoardState, PartyBoard::Buyodo, none, kNow).empty());
    // These slots include valid ones, so the empty result comes from the kind: sealReports does
    // not build a Hello.
    EXPECT_TRUE(sender.sealReports(PartyMessageKind::Hello, PartyBoard::Buyodo, slots, kNow).empty());
}

TEST(PartySenderTest, CountsEveryMessageOnceFromOne)
{
    const PartyKey key = partyKey();
    PartySender sender(key, "영희", test::signer(9));
    // Reading the next counter does not use it up, so the first sealed message below still carries
    // 1.
    EXPECT_EQ(sender.nextCounter(), 1u);
    const std::vector<PartySlotReport> slots = {{5, {true, kNow + 899'000, false, 0}, kNow}};
    // A braced list is evaluated from left to right, so the four calls draw counters 1 to 4 in the
    // order written. The loop relies on this when it matches index i with counter i + 1 and send
    // time kNow + i.
    const std::vector<std::vector<std::uint8_t>> sent = {
        sender.sealHello(true, kNow),
        sender.sealReports(PartyMessageKind::Operation, PartyBoard::Hyulpoong, slots, kNow + 1),
        sender.sealReports(PartyMessageKind::BoardState, PartyBoard::Hyulpoong, slots, kNow + 2),
        sender.sealLeave(kNow + 3)};
    const PartyMessageKind kinds[] = {PartyMessageKind::Hello, PartyMessageKind::Operation,
                                      PartyMessageKind::BoardState, PartyMessageKind::Leave};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const PartyDecoded opened = openPartyMessage(key, sent[i]);
        // Stops the test on a failed decode, before the fields of a message that was never opened
        // are compared.
        ASSERT_TRUE(opened.ok()) << partyDecodeErrorName(opened.error);
        EXPECT_EQ(opened.message.counter, i + 1);
        EXPECT_EQ(opened.message.kind, kinds[i]);
        EXPECT_EQ(opened.message.sentAtMs, kNow + std::int64_t(i));
        EXPECT_EQ(opened.message.nickname, "영희");
    }
    // The true given to sealHello has to survive sealing and opening as the request for replies.
    EXPECT_TRUE(openPartyMessage(key, sent[0]).message.asksForReplies);
    EXPECT_EQ(sender.nextCounter(), 5u);
}

// No signing key is passed here, so each sender makes its own and the two ids must differ.
TEST(PartySenderTest, DrawsAFreshIdAndDropsABadNickname)
{
    PartySender one(partyKey(), "a\nb");
    // A name of 49 bytes is dropped whole, not shortened to fit.
    PartySender two(partyKey(), std::string(49, 'x'));
    EXPECT_NE(one.id(), two.id());
    // Rules out an id left at its default value, which the comparison of the two senders could
    // miss if only one had been filled in.
    EXPECT_NE(one.id(), PartySenderId{});
    EXPECT_EQ(one.nickname(), "");
    EXPECT_EQ(two.nickname(), "");
    EXPECT_EQ(PartySender(partyKey(), "철수").nickname(), "철수");
}

} // namespace
} // namespace vek
