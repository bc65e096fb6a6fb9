// The merge rule per slot: the operation done last wins, reports of it within 5 s are one operation and
// keep the earliest, older reports change nothing, a sender's own reports go in its order, and this member's
// presses take part like anyone's. The same reports give the same slots in any order.
#include "core/party/PartyMerge.h"

#include "tests/party/PartyTestData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace vek {
namespace {

using test::senderId;

constexpr std::int64_t kT0 = 1'767'225'600'000;
// Ids in the order of their numbers, as a tie between members goes to the smaller id: the merge takes
// any id, and only the inbox asks that it be a signing key.
PartySenderId orderedId(std::uint8_t n)
{
    PartySenderId id = senderId(n);
    id[0] = n;
    return id;
}
const PartySenderId kMe = orderedId(1);
const PartySenderId kA = orderedId(2);
const PartySenderId kB = orderedId(3);
const PartySenderId kC = orderedId(4);
const PartySenderId kD = orderedId(5);

// A moment `seconds` after kT0.
std::int64_t at(double seconds)
{
    return kT0 + std::int64_t(seconds * 1000);
}

// 혈풍사막's 419 s start, pressed at `seconds`.
PartySlotState started(double seconds, std::int32_t correction = 0)
{
    return PartySlotState{true, at(seconds) + 419'000 + correction * 1000, false, correction};
}

PartySlotState cleared(bool killed = false)
{
    return PartySlotState{false, 0, killed, 0};
}

struct Event
{
    bool local;
    PartySenderId sender; // remote only
    std::uint32_t counter;
    PartySlotState state;
    double doneAt; // seconds after kT0
    bool answers;  // remote: the slot changed; local: the board must show another state
};

Event remote(const PartySenderId& sender, std::uint32_t counter, PartySlotState state, double doneAt,
             bool changes)
{
    return Event{false, sender, counter, state, doneAt, changes};
}

Event local(PartySlotState state, double doneAt, bool overridden)
{
    return Event{true, {}, 0, state, doneAt, overridden};
}

struct MergeCase
{
    const char* name;
    std::vector<Event> events; // all of key 3
    PartySlotState expected;
    double expectedDoneAt;
    bool expectedUnsent;
};

class PartyMergeSequenceTest : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(PartyMergeSequenceTest, EndsWithTheRightSlot)
{
    PartyMerge merge(PartyBoard::Hyulpoong, kMe);
    int step = 0;
    for (const Event& e : GetParam().events) {
        const PartySlotReport report{3, e.state, at(e.doneAt)};
        if (e.local) {
            const auto overrides = merge.applyLocal(std::span(&report, 1));
            EXPECT_EQ(!overrides.empty(), e.answers) << "step " << step;
        } else {
            const auto changed = merge.applyRemote(
                PartyBoardReports{PartyBoard::Hyulpoong, e.sender, e.counter, "", {report}});
            EXPECT_EQ(!changed.empty(), e.answers) << "step " << step;
            if (!changed.empty()) {
                EXPECT_EQ(changed.front(), merge.snapshot().front()) << "step " << step;
            }
        }
        ++step;
    }
    const auto slots = merge.snapshot();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].key, 3);
    EXPECT_EQ(slots[0].state, GetParam().expected);
    EXPECT_EQ(slots[0].doneAtMs, at(GetParam().expectedDoneAt));
    EXPECT_EQ(merge.hasUnsent(), GetParam().expectedUnsent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyMergeSequenceTest,
    ::testing::Values(
        MergeCase{"FirstReportIsTaken", {remote(kA, 1, started(0), 0, true)}, started(0), 0, false},
        MergeCase{"LaterOperationWins",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, cleared(), 10, true)},
                  cleared(),
                  10,
                  false},
        MergeCase{"OlderOperationChangesNothing",
                  {remote(kA, 1, started(10), 10, true), remote(kB, 1, cleared(), 0, false)},
                  started(10),
                  10,
                  false},
        MergeCase{"SameOperationKeepsTheEarliest",
                  {remote(kA, 1, started(3), 3, true), remote(kB, 1, started(0), 0, true)},
                  started(0),
                  0,
                  false},
        MergeCase{"SameOperationReportedLaterChangesNothing",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, started(3), 3, false)},
                  started(0),
                  0,
                  false},
        MergeCase{"FiveSecondsApartIsStillOneOperation",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, started(5), 5, false)},
                  started(0),
                  0,
                  false},
        MergeCase{"JustOverFiveSecondsIsAnother",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, started(5.001), 5.001, true)},
                  started(5.001),
                  5.001,
                  false},
        // Within 5 s, but not the same operation: the later one wins.
        MergeCase{"ClearSoonAfterAStartIsAnotherOperation",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, cleared(), 3, true)},
                  cleared(),
                  3,
                  false},
        MergeCase{"ShiftSoonAfterAStartIsAnotherOperation",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, started(0, -10), 2, true)},
                  started(0, -10),
                  2,
                  false},
        MergeCase{"KillReportedTwiceIsOneOperation",
                  {remote(kB, 1, cleared(true), 1, true), remote(kA, 1, cleared(true), 0, false)},
                  cleared(true),
                  0,
                  false},
        // A member's press undone at once does not swallow another member's start of the same kill.
        MergeCase{"UndoneMistakeLeavesAnotherMembersStart",
                  {remote(kA, 1, started(0), 0, true), remote(kA, 2, cleared(), 0.3, true),
                   remote(kB, 1, started(1), 1, true)},
                  started(1),
                  1,
                  false},
        // A start from before a clear is not the same operation as a start after it.
        MergeCase{"StartBeforeAClearIsNotJoinedToOneAfter",
                  {remote(kA, 1, started(0), 0, true), remote(kB, 1, cleared(), 1, true),
                   remote(kC, 1, started(3), 3, true)},
                  started(3),
                  3,
                  false},
        MergeCase{"TieGoesToTheSmallerId",
                  {remote(kB, 1, started(0), 0, true),
                   remote(kA, 1, PartySlotState{true, at(420), false, 0}, 0, true),
                   remote(kC, 1, started(0), 0, false)},
                  (PartySlotState{true, at(420), false, 0}),
                  0,
                  false},
        // A start and the quick second press that clears it, 0.3 s apart: the sender's order rules.
        MergeCase{"SendersLaterMessageWins",
                  {remote(kA, 1, started(0), 0, true), remote(kA, 2, cleared(), 0.3, true)},
                  cleared(),
                  0.3,
                  false},
        MergeCase{"SendersEarlierMessageComingLateChangesNothing",
                  {remote(kA, 2, cleared(), 0.3, true), remote(kA, 1, started(0), 0, false)},
                  cleared(),
                  0.3,
                  false},
        MergeCase{"SendersRepeatChangesNothing",
                  {remote(kA, 2, started(0), 0, true), remote(kA, 2, cleared(), 9, false)},
                  started(0),
                  0,
                  false},
        MergeCase{"ShiftAndKilledMarkTravel",
                  {remote(kA, 1, started(0), 0, true), remote(kA, 2, started(0, -10), 20, true),
                   remote(kA, 3, cleared(true), 40, true)},
                  cleared(true),
                  40,
                  false},
        // My press 2 s after another member's report of the same slot is the same kill: theirs stays
        // and my board is told to show it. Nothing of mine is sent.
        MergeCase{"MyPressGivesWayToAnEarlierReportOfTheSameOperation",
                  {remote(kA, 1, started(0), 0, true), local(started(2), 2, true)},
                  started(0),
                  0,
                  false},
        // A late report of an operation done 10 s before my press loses to it.
        MergeCase{"LateOlderReportLosesToMyPress",
                  {local(started(10), 10, false), remote(kA, 1, started(0), 0, false)},
                  started(10),
                  10,
                  true},
        MergeCase{"MyQuickSecondPressClears",
                  {local(started(0), 0, false), local(cleared(), 0.3, false)},
                  cleared(),
                  0.3,
                  true},
        MergeCase{"LaterRemoteOperationBeatsMyPress",
                  {local(started(0), 0, false), remote(kA, 1, cleared(), 10, true)},
                  cleared(),
                  10,
                  true},
        // An earlier report within 5 s arrives after my press: it is kept, and what I would send is
        // that report's state.
        MergeCase{"EarlierReportArrivingAfterMyPressIsKept",
                  {local(started(2), 2, false), remote(kA, 1, started(0), 0, true)},
                  started(0),
                  0,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every order of the same reports ends in the same slot.
TEST(PartyMergeTest, AnyArrivalOrderGivesTheSameSlot)
{
    struct Report
    {
        PartySenderId sender;
        std::uint32_t counter;
        PartySlotState state;
        double doneAt;
    };
    const std::vector<std::vector<Report>> sets = {
        // One kill, reported by three members, one of whom pressed twice; and a stale clear.
        {{kA, 1, started(0), 0},
         {kA, 2, cleared(), 0.3},
         {kB, 1, started(1), 1},
         {kC, 1, started(2.5), 2.5},
         {kD, 1, cleared(), -30}},
        // Reports spread over more than 5 s.
        {{kA, 1, started(0), 0}, {kB, 1, started(4), 4}, {kC, 1, cleared(), 8}, {kD, 1, started(12), 12}},
        // Ties.
        {{kD, 1, started(0, -10), 0},
         {kB, 1, started(0, -20), 0},
         {kC, 1, started(0), 0},
         {kA, 7, cleared(), -6}},
    };
    for (std::size_t set = 0; set < sets.size(); ++set) {
        std::vector<std::size_t> order(sets[set].size());
        std::iota(order.begin(), order.end(), 0);
        std::optional<std::vector<PartySlotReport>> first;
        do {
            PartyMerge merge(PartyBoard::Hyulpoong, kMe);
            for (const std::size_t i : order) {
                const Report& r = sets[set][i];
                merge.applyRemote(
                    {PartyBoard::Hyulpoong, r.sender, r.counter, "", {{3, r.state, at(r.doneAt)}}});
            }
            if (!first) {
                first = merge.snapshot();
            } else {
                EXPECT_EQ(merge.snapshot(), *first) << "set " << set;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(PartyMergeTest, HandsOverUnsentSlotsOnceAndTakesThemBack)
{
    PartyMerge merge(PartyBoard::Buyodo, kMe);
    // A 부유도 kill of 빙백신조: it takes the Killed mark, 폭열신조 starts.
    const std::vector<PartySlotReport> kill = {{1, cleared(true), at(0)},
                                               {4, {true, at(899), false, 0}, at(0)}};
    EXPECT_TRUE(merge.applyLocal(kill).empty());
    EXPECT_TRUE(merge.hasUnsent());
    EXPECT_EQ(merge.takeUnsent(), kill);
    EXPECT_FALSE(merge.hasUnsent());
    EXPECT_TRUE(merge.takeUnsent().empty());

    // The broker was away: they go out again later, then with what the slots hold by then.
    merge.markUnsent(kill);
    merge.applyRemote({PartyBoard::Buyodo, kA, 1, "", {{4, cleared(), at(30)}}});
    const auto again = merge.takeUnsent();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], kill[0]);
    EXPECT_EQ(again[1], (PartySlotReport{4, cleared(), at(30)}));

    // Seeds are mine but not news: nothing to send.
    merge.seed(std::vector<PartySlotReport>{{2, {true, at(500), false, 0}, at(-99)}});
    EXPECT_FALSE(merge.hasUnsent());
    EXPECT_EQ(merge.snapshot().size(), 3u);
    // A slot nobody reported cannot be marked unsent.
    merge.markUnsent(std::vector<PartySlotReport>{{6, cleared(), at(0)}});
    EXPECT_FALSE(merge.hasUnsent());
}

TEST(PartyMergeTest, IgnoresWhatIsNotForIt)
{
    PartyMerge merge(PartyBoard::Buyodo, kMe);
    EXPECT_TRUE(merge.applyRemote({PartyBoard::Hyulpoong, kA, 1, "", {{3, started(0), at(0)}}}).empty());
    EXPECT_TRUE(merge.applyRemote({PartyBoard::Buyodo, kMe, 1, "", {{3, started(0), at(0)}}}).empty());
    EXPECT_TRUE(
        merge.applyRemote({PartyBoard::Buyodo, kA, 1, "", {{0, started(0), at(0)}, {7, started(0), at(0)}}})
            .empty());
    const std::vector<PartySlotReport> outOfRange = {{7, started(0), at(0)}, {-1, started(0), at(0)}};
    EXPECT_TRUE(merge.applyLocal(outOfRange).empty());
    EXPECT_TRUE(merge.snapshot().empty());
    EXPECT_FALSE(merge.hasUnsent());
}

TEST(PartyMergeTest, KeepsABoundedNumberOfReportsPerSlotAndStillShowsTheRightOne)
{
    PartyMerge merge(PartyBoard::Hyulpoong, kMe);
    // 100 members report the slot, one second apart: the last one's report is shown throughout.
    for (int i = 0; i < 100; ++i) {
        const PartySenderId sender{9, 9, 9, 9, 9, 9, std::uint8_t(i / 256 + 1), std::uint8_t(i)};
        merge.applyRemote({PartyBoard::Hyulpoong, sender, 1, "", {{3, started(i * 6), at(i * 6)}}});
        ASSERT_EQ(merge.snapshot().front().doneAtMs, at(i * 6));
    }
    // A report from before the kept ones still changes nothing.
    merge.applyRemote({PartyBoard::Hyulpoong, kA, 1, "", {{3, cleared(), at(0)}}});
    EXPECT_EQ(merge.snapshot().front().doneAtMs, at(99 * 6));
}

} // namespace
} // namespace vek
