// A board tied to its merge: due moments keep their millisecond from day-seconds to party time and round to
// the nearest second back; the board's slots seed the merge with reckoned times when sharing starts; the
// player's operations reach the merge and the merge's answer the board; other members' reports show at
// once and come out as events; detached, the board is its own again.
#include "tests/party/PartyBoardRig.h"
#include "tests/party/PartyTestData.h"

#include <gtest/gtest.h>

namespace vek::test {
namespace {

constexpr std::int64_t kWorld = kSomeMomentMs + 43'210'250; // 12:00:10.250 UTC

std::shared_ptr<PartyMerge> mergeOf(PartyBoard board, std::uint8_t self = 1)
{
    return std::make_shared<PartyMerge>(board, senderId(self));
}

std::optional<PartySlotReport> reportOf(PartyMerge& merge, int key)
{
    for (const PartySlotReport& report : merge.snapshot()) {
        if (report.key == key)
            return report;
    }
    return std::nullopt;
}

struct ConversionCase
{
    const char* name;
    std::int64_t skewMs;
    std::int64_t dueAfterNowMs;      // the party moment, after the party clock's now
    std::int32_t dueAfterNowSeconds; // the day-second it shows at, after the board's
};

class PartyConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

// The board's day-second 1000 began 250 ms before now: a party moment x ms from now is due at the day-second
// nearest to 1000 + (x + 250) / 1000.
TEST_P(PartyConversionTest, PartyMomentsRoundToTheNearestDaySecondAndDaySecondsComeBackExactly)
{
    const ConversionCase& c = GetParam();
    BoardRig rig(PartyBoard::Hyulpoong, kWorld, c.skewMs);
    const BoardClockLink link = *rig.board().clockLink();
    const std::int64_t now = *rig.clock().nowMs();
    const std::int32_t daySecond = rig.board().snapshot().daySecond;
    EXPECT_EQ(link.countedMs, std::int64_t(daySecond) * 1000 + 250);

    PartySlotReport report{3, {true, now + c.dueAfterNowMs, false, -20}, now};
    const auto state = rig.link().toBoard(report, link);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(*state, (BoardSlotState{3, true, daySecond + c.dueAfterNowSeconds, false, -20}));

    // Back to the party: the day-second's own beginning, to the millisecond.
    const auto back = rig.link().toParty(*state, link, now);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->state.dueAtMs, now - 250 + std::int64_t(c.dueAfterNowSeconds) * 1000);
    EXPECT_EQ(back->state.correction, -20);
    EXPECT_EQ(rig.link().toBoard(*back, link), state);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PartyConversionTest,
    ::testing::Values(ConversionCase{"Now", 0, 0, 0}, ConversionCase{"JustPastHalf", 0, 250, 1},
                      ConversionCase{"JustBeforeHalf", 0, 249, 0},
                      ConversionCase{"SevenMinutes", 0, 418'750, 419},
                      ConversionCase{"AnHourAheadMakesNoDifference", 3'600'000, 418'750, 419},
                      ConversionCase{"OverdueByADay", -47 * 60'000, -86'400'000, -86'400},
                      ConversionCase{"NegativeRoundsToNearestToo", 0, -1'751, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyBoardLinkTest, AttachSeedsTheMergeWithReckonedTimes)
{
    BoardRig rig(PartyBoard::Buyodo, kWorld);
    rig.board().clickSlot(3); // 월각수: 1020 s
    rig.board().clickSlot(1); // 빙백신조 killed, 폭열신조 starts: 899 s
    rig.board().clickMinusTen(true);
    rig.board().clickSlot(4); // shifted: 889 s, correction -10
    rig.advanceTo(kWorld + 60'000);
    const std::int64_t now = *rig.clock().nowMs();

    auto merge = mergeOf(PartyBoard::Buyodo);
    rig.link().attach(merge, {});
    EXPECT_FALSE(merge->hasUnsent()) << "the seed is no operation to send";
    const auto moonBeast = reportOf(*merge, 3);
    const auto fireBird = reportOf(*merge, 4);
    const auto iceBird = reportOf(*merge, 1);
    ASSERT_TRUE(moonBeast && fireBird && iceBird);
    EXPECT_FALSE(reportOf(*merge, 2).has_value()) << "a slot at rest without a mark has no operation";
    // Started at the day-second of the press: 60 s and the 250 ms into that second ago.
    EXPECT_EQ(moonBeast->doneAtMs, now - 60'250);
    EXPECT_EQ(fireBird->doneAtMs, now - 60'250) << "the shift moved the reckoned start with the due moment";
    EXPECT_EQ(fireBird->state.correction, -10);
    EXPECT_TRUE(iceBird->state.killed);
    EXPECT_EQ(iceBird->doneAtMs, now - std::int64_t(kPartyMaxDoneAgoMs));
}

TEST(PartyBoardLinkTest, ThePlayersOperationsGoToTheMergeAndWakeTheSender)
{
    BoardRig rig(PartyBoard::Hyulpoong, kWorld);
    auto merge = mergeOf(PartyBoard::Hyulpoong);
    int woken = 0;
    rig.link().attach(merge, [&] { ++woken; });
    rig.advanceTo(kWorld + 500);
    rig.board().OnHookKey(keyPress(vk::kNumpad1 + 2));
    EXPECT_EQ(woken, 1);
    const auto unsent = merge->takeUnsent();
    ASSERT_EQ(unsent.size(), 1u);
    const std::int64_t now = *rig.clock().nowMs();
    EXPECT_EQ(unsent[0].key, 3);
    EXPECT_EQ(unsent[0].doneAtMs, now);
    // Due 419 s after the day-second the board counted from, which began 750 ms ago.
    EXPECT_EQ(unsent[0].state.dueAtMs, now - 750 + 419'000);

    rig.board().clickReset(); // stays on this board
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(merge->hasUnsent());
    EXPECT_TRUE(reportOf(*merge, 3)->state.running);
}

// Two members pressed for the same kill: the one done first is the party's, and a press within five
// seconds after it gives way to it on this board too.
TEST(PartyBoardLinkTest, APressOfAnOperationAnotherMemberDidFirstShowsTheirs)
{
    BoardRig rig(PartyBoard::Hyulpoong, kWorld);
    auto merge = mergeOf(PartyBoard::Hyulpoong);
    rig.link().attach(merge, {});
    const std::int64_t now = *rig.clock().nowMs();
    PartyBoardReports earlier{
        PartyBoard::Hyulpoong, senderId(2), 1, "영희", {{5, {true, now + 897'000, false, 0}, now - 2000}}};
    rig.link().applyRemote(earlier);
    EXPECT_EQ(rig.slot(5).due, rig.board().snapshot().daySecond + 897);

    rig.advanceTo(kWorld + 1000);
    rig.board().OnHookKey(keyPress(vk::kNumpad1 + 4)); // would be due 899 s from now
    EXPECT_EQ(rig.slot(5).due, rig.board().snapshot().daySecond + 896) << "the earlier press is kept";
    EXPECT_FALSE(merge->hasUnsent()) << "nothing of ours to tell";
}

TEST(PartyBoardLinkTest, OtherMembersReportsShowAtOnceAndComeOutAsEvents)
{
    BoardRig rig(PartyBoard::Buyodo, kWorld);
    auto merge = mergeOf(PartyBoard::Buyodo);
    rig.link().attach(merge, {});
    rig.board().clickSlot(6); // ours: 수호신장 restarts
    rig.display.take();
    const std::int64_t now = *rig.clock().nowMs();
    const std::int32_t daySecond = rig.board().snapshot().daySecond;

    PartyBoardReports kill{PartyBoard::Buyodo,
                           senderId(2),
                           4,
                           "영희",
                           {{1, {false, 0, true, 0}, now + 50},
                            {2, {false, 0, false, 0}, now + 50},
                            {4, {true, now + 898'750, false, 0}, now + 50},
                            {6, {true, now + 900'000, false, -10}, now + 50}}};
    const std::vector<PartyEvent> events = rig.link().applyRemote(kill);
    // Done after our restart of 수호신장, which it shifts. 대왕고룡 was at rest already: nothing to show.
    EXPECT_EQ(events, (std::vector<PartyEvent>{
                          {PartyEvent::Kind::Killed, now + 50, "영희", PartyBoard::Buyodo, 1},
                          {PartyEvent::Kind::Started, now + 50, "영희", PartyBoard::Buyodo, 4},
                          {PartyEvent::Kind::Shifted, now + 50, "영희", PartyBoard::Buyodo, 6}}));
    EXPECT_EQ(rig.slot(1), (BoardSlotState{1, false, 0, true, 0}));
    EXPECT_EQ(rig.slot(4), (BoardSlotState{4, true, daySecond + 899, false, 0}));
    EXPECT_EQ(rig.slot(6).correction, -10);
    EXPECT_TRUE(rig.board().snapshot().alarmPending);
    EXPECT_FALSE(rig.display.take().empty()) << "shown at once";

    // The same message again, one of another board, and our own echo change nothing.
    EXPECT_TRUE(rig.link().applyRemote(kill).empty());
    kill.board = PartyBoard::Hyulpoong;
    kill.counter = 5;
    EXPECT_TRUE(rig.link().applyRemote(kill).empty());
    PartyBoardReports own{PartyBoard::Buyodo, senderId(1), 9, "", {{3, {true, now + 5000, false, 0}, now}}};
    EXPECT_TRUE(rig.link().applyRemote(own).empty());
    EXPECT_TRUE(rig.display.take().empty());
}

TEST(PartyBoardLinkTest, DetachedTheBoardIsItsOwnAgain)
{
    BoardRig rig(PartyBoard::Hyulpoong, kWorld);
    auto merge = mergeOf(PartyBoard::Hyulpoong);
    int woken = 0;
    rig.link().attach(merge, [&] { ++woken; });
    rig.link().detach();
    EXPECT_FALSE(rig.link().attached());
    rig.board().OnHookKey(keyPress(vk::kNumpad1 + 1));
    EXPECT_EQ(woken, 0);
    EXPECT_FALSE(merge->hasUnsent());
    const std::int64_t now = *rig.clock().nowMs();
    EXPECT_TRUE(rig.link()
                    .applyRemote(
                        {PartyBoard::Hyulpoong, senderId(2), 1, "", {{7, {true, now + 5000, false, 0}, now}}})
                    .empty());
    EXPECT_FALSE(rig.slot(7).running);
    EXPECT_TRUE(rig.slot(2).running) << "what the board shows stays";
}

} // namespace
} // namespace vek::test
