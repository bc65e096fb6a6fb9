// What the scenario files cannot reach: formatting limits, the day-second over many days and failed
// readings, due times that arithmetic brings to 0, bulk pulse passes, and display calls made with the
// record lock released.
#include "core/ResourceIds.h"
#include "core/boards/SystemTimeSource.h"
#include "core/boards/TimeText.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <gtest/gtest.h>
#include <limits>

namespace vek::test {
namespace {

struct TimeTextCase
{
    std::int32_t seconds;
    const char* text;
};

class TimeTextTest : public ::testing::TestWithParam<TimeTextCase>
{
};

TEST_P(TimeTextTest, FormatsMinutesFromSixtyAndSecondsBelow)
{
    EXPECT_EQ(timeText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, TimeTextTest,
    ::testing::Values(TimeTextCase{0, "0초"}, TimeTextCase{59, "59초"}, TimeTextCase{60, "1분 0초"},
                      TimeTextCase{125, "2분 5초"}, TimeTextCase{3599, "59분 59초"}, TimeTextCase{-1, "-1초"},
                      TimeTextCase{-120, "-120초"},
                      TimeTextCase{std::numeric_limits<std::int32_t>::max(), "35791394분 7초"},
                      TimeTextCase{std::numeric_limits<std::int32_t>::min(), "-2147483648초"}),
    [](const auto& info) {
        const auto seconds = std::int64_t(info.param.seconds);
        return (seconds < 0 ? "Minus" : "") + std::to_string(seconds < 0 ? -seconds : seconds);
    });

TEST(TimeTextTest, CorrectionAndClockTexts)
{
    EXPECT_EQ(correctionText(0), "");
    EXPECT_EQ(correctionText(-10), "(-10)");
    EXPECT_EQ(clockText(7, 5, 3), "현재 시간 : 07:05:03");
    EXPECT_EQ(clockText(-1, -1, -1), "현재 시간 : -1:-1:-1");
}

TEST(SystemTimeSourceTest, CountsCivilDaysFromTheEpoch)
{
    EXPECT_EQ(SystemTimeSource::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(SystemTimeSource::daysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(SystemTimeSource::daysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(SystemTimeSource::daysFromCivil(2024, 2, 29), 19782);
    EXPECT_EQ(SystemTimeSource::daysFromCivil(2024, 3, 1) - SystemTimeSource::daysFromCivil(2023, 3, 1), 366);

    const LocalTimeReading reading = SystemTimeSource().now();
    ASSERT_TRUE(reading.ok);
    EXPECT_GE(reading.hour, 0);
    EXPECT_LT(reading.hour, 24);
    EXPECT_GT(reading.dayNumber, SystemTimeSource::daysFromCivil(2020, 1, 1));
}

struct Fixture
{
    RecordingDisplay display;
    FakeTimeSource time;
};

// The day-second over a sequence of readings: day counted from the first good reading.
struct DaySecondCase
{
    const char* name;
    std::vector<LocalTimeReading> readings;
    std::int32_t daySecond;
};

class DaySecondTest : public ::testing::TestWithParam<DaySecondCase>
{
};

TEST_P(DaySecondTest, RunsOnFromTheFirstGoodReadingsDay)
{
    Fixture f;
    HyulpoongBoard board(f.display, f.time, f.display, f.display);
    for (const auto& reading : GetParam().readings) {
        f.time.set(reading);
        board.clockPass();
    }
    EXPECT_EQ(board.snapshot().daySecond, GetParam().daySecond);
}

const LocalTimeReading kFailed{};

INSTANTIATE_TEST_SUITE_P(
    Readings, DaySecondTest,
    ::testing::Values(
        DaySecondCase{"FirstDay", {{true, 23, 59, 59, 19000}}, 86399},
        DaySecondCase{"NextDay", {{true, 23, 59, 59, 19000}, {true, 0, 0, 5, 19001}}, 86405},
        DaySecondCase{"ThreeDaysOn", {{true, 10, 0, 0, 19000}, {true, 0, 0, 0, 19003}}, 3 * 86400},
        DaySecondCase{"Failed", {{true, 10, 0, 0, 19000}, kFailed}, -3661},
        DaySecondCase{"FailedFirstThenGood", {kFailed, {true, 1, 0, 0, 19005}}, 3600},
        DaySecondCase{"BackAfterFailure", {{true, 23, 0, 0, 19000}, kFailed, {true, 1, 0, 0, 19001}}, 90000},
        DaySecondCase{"ClockSetBackADay", {{true, 0, 0, 10, 19000}, {true, 23, 59, 50, 18999}}, -10},
        DaySecondCase{"CenturiesOnSaturates",
                      {{true, 0, 0, 0, 0}, {true, 0, 0, 0, 40000}},
                      std::numeric_limits<std::int32_t>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardTest, DueTimesNearTheInt32LimitSaturateInsteadOfOverflowing)
{
    Fixture f;
    HyulpoongBoard board(f.display, f.time, f.display, f.display);
    board.setUpPage();
    board.setPageVisible(true);
    f.time.set(0, 0, 0, 0);
    board.clockPass();
    f.time.set(40000, 0, 0, 0);
    board.clockPass();
    board.pulsePasses(17);
    board.clickSlot(5);
    board.countdownPass();
    board.statePass();
    board.summaryPass();
    const auto shot = board.snapshot();
    EXPECT_TRUE(shot.slots[4].running);
    EXPECT_EQ(shot.slots[4].due, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(shot.slots[4].countdown, "0초");
}

// A shift can bring a running slot's due time to exactly 0, the value that used to mean Idle: it must
// keep running, Live once the day-second is past it.
TEST(BoardTest, ARunningSlotShiftedToDueTimeZeroKeepsRunning)
{
    Fixture f;
    HyulpoongBoard board(f.display, f.time, f.display, f.display);
    board.setUpPage();
    board.setPageVisible(true);
    f.time.set(0, 0, 0, 1);
    board.clockPass();
    board.pulsePasses(17);
    board.OnHookKey(keyPress(vk::kNumpad1)); // due 1 + 419 = 420
    board.clickMinusTen(true);
    for (int i = 0; i < 42; ++i)
        board.OnHookKey(keyPress(vk::kNumpad1));
    auto slot = board.snapshot().slots[0];
    EXPECT_TRUE(slot.running);
    EXPECT_EQ(slot.due, 0);
    EXPECT_EQ(slot.correction, -420);

    f.display.take();
    board.countdownPass();
    board.statePass();
    board.summaryPass();
    EXPECT_EQ(f.display.take(),
              (std::vector<std::string>{"text 1 [1 Key]\n무막 옆 사갈\n▶▶LIVE◀◀\n-1초(-420)", "icon 1 151",
                                        "summary \r\n\r\n"}));

    board.OnHookKey(keyPress(vk::kNumpad1)); // shifts on, as for any running slot
    slot = board.snapshot().slots[0];
    EXPECT_TRUE(slot.running);
    EXPECT_EQ(slot.due, -10);
}

TEST(BoardTest, AFieldBossChainStartAtDaySecondZeroIsRunning)
{
    // Before the first clock pass the day-second is 0: a restart of 월각수 (1020 s) shifted 102 times
    // is due at 0, that is now.
    Fixture f;
    BuyodoBoard board(f.display, f.time, f.display, f.display);
    board.setUpPage();
    board.clickSlot(3);
    board.clickMinusTen(true);
    for (int i = 0; i < 102; ++i)
        board.clickSlot(3);
    const auto slot = board.snapshot().slots[BuyodoBoard::kMoonBeast];
    EXPECT_TRUE(slot.running);
    EXPECT_EQ(slot.due, 0);
    f.display.take();
    board.countdownPass();
    board.statePass();
    EXPECT_EQ(
        f.display.take(),
        (std::vector<std::string>{"icon 3 152", "text 3 [3 Key]\n월각수\n▷▶READY◀◁\n0초(-1020)", "alarm 0"}));
}

TEST(BoardTest, BulkPulsePassesMatchSinglePassesAcrossTheWrap)
{
    Fixture f;
    HyulpoongBoard one(f.display, f.time, f.display, f.display);
    HyulpoongBoard bulk(f.display, f.time, f.display, f.display);
    // 166667 passes from 0 give 500001; the next wraps to 10000 and adds 3.
    const std::pair<std::int64_t, std::int32_t> steps[] = {{166667, 500001}, {1, 10003}, {200000, -1}};
    for (const auto& [count, expected] : steps) {
        for (std::int64_t i = 0; i < count; ++i)
            one.pulsePass();
        bulk.pulsePasses(count);
        for (int slot = 0; slot < one.slotCount(); ++slot)
            EXPECT_EQ(one.snapshot().slots[slot].pulse, bulk.snapshot().slots[slot].pulse)
                << "after " << count;
        if (expected >= 0) {
            EXPECT_EQ(bulk.snapshot().slots[0].pulse, expected);
        }
    }
    bulk.pulsePasses(std::int64_t(1) << 40); // years of passes stay in range
    EXPECT_LE(bulk.snapshot().slots[0].pulse, 500003);
    EXPECT_GE(bulk.snapshot().slots[0].pulse, 10003);
}

// Calls back into the board from the display: only possible if the board released its lock first.
class ReentrantDisplay : public RecordingDisplay
{
public:
    Board* board = nullptr;

protected:
    void add(std::string line) override
    {
        if (board) {
            (void)board->snapshot();
            (void)board->minusTen();
        }
        RecordingDisplay::add(std::move(line));
    }
};

TEST(BoardTest, DisplayAndAlarmAreCalledWithTheRecordLockReleased)
{
    ReentrantDisplay display;
    FakeTimeSource time;
    BuyodoBoard board(display, time, display, display);
    display.board = &board;
    board.setPageVisible(true);
    board.setUpPage();
    board.clockPass();
    board.clickSlot(5);
    time.set(0, 12, 9, 50);
    board.clockPass();
    board.countdownPass();
    board.statePass();
    board.summaryPass();
    board.OnHookKey(keyRelease(vk::kSubtract));
    board.clickReset();
    EXPECT_TRUE(display.contains("alarm 0"));
    EXPECT_TRUE(display.contains("check 1"));
}

TEST(BoardTest, ClicksOutsideTheBoardAndKeysBeyondItsSlotsAreIgnored)
{
    Fixture f;
    BuyodoBoard board(f.display, f.time, f.display, f.display);
    board.setPageVisible(true);
    board.setUpPage();
    f.display.take();
    board.clickSlot(0);
    board.clickSlot(7);
    board.OnHookKey(keyPress(vk::kNumpad9));
    board.OnHookKey(keyPress(0x67));
    EXPECT_TRUE(f.display.take().empty());
}

TEST(BoardTest, ANewBoardIsHiddenAndStartsWithTheAlarmSwitchOn)
{
    Fixture f;
    HyulpoongBoard board(f.display, f.time, f.display, f.display);
    board.setUpPage();
    f.display.take();
    EXPECT_FALSE(board.pageVisible());
    EXPECT_TRUE(board.alarmSwitch());
    board.OnHookKey(keyRelease(vk::kSubtract));
    board.OnHookKey(keyPress(vk::kDelete));
    EXPECT_TRUE(f.display.take().empty());
    EXPECT_FALSE(board.minusTen());

    board.setMouseOption(1);
    board.setAlarmKind(13);
    EXPECT_EQ(board.mouseOption(), 1);
    EXPECT_EQ(board.alarmKind(), 13);
}

} // namespace

// Counts the display's calls: each board operation reaches it as one batch, split only where an alarm
// plays between two of its effects.
class BatchCountingDisplay : public RecordingDisplay
{
public:
    void apply(BoardEffects::Batch batch) override
    {
        ++applies;
        effects += int(batch.size());
        RecordingDisplay::apply(batch);
    }
    void playWave(int waveId) override
    {
        ++alarms;
        RecordingDisplay::playWave(waveId);
    }
    void reset() { applies = effects = alarms = 0; }

    int applies = 0;
    int effects = 0;
    int alarms = 0;
};

TEST(BoardTest, EachOperationReachesTheDisplayAsOneBatchSplitOnlyByItsAlarms)
{
    BatchCountingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard board(display, time, display, display);
    board.setPageVisible(true);
    board.setUpPage();
    time.set(0, 12, 0, 0);
    board.clockPass();
    board.pulsePasses(Board::kPulseThreshold); // a press now starts its slot

    for (std::uint32_t key = vk::kNumpad1; key <= vk::kNumpad9; ++key) {
        display.reset();
        board.OnHookKey(keyPress(key));
        EXPECT_EQ(display.applies, 1) << "key " << key;
    }
    const struct
    {
        const char* name;
        int second; // after 12:00:00, read by the clock pass first
        void (Board::*pass)();
        int least; // effects the pass has to show at least
    } passes[] = {
        {"countdown", 5, &Board::countdownPass, 0}, // the state pass shows what it counted
        {"state of nine slots", 5, &Board::statePass, 9},
        {"summary", 5, &Board::summaryPass, 1},
        // 6 min 55 s on: the seven-minute slots are Ready and sound the alarm.
        {"state with alarms", 415, &Board::statePass, 9},
    };
    for (const auto& p : passes) {
        time.set(0, 12, p.second / 60, p.second % 60);
        board.clockPass();
        board.countdownPass();
        display.reset();
        (board.*p.pass)();
        EXPECT_GE(display.effects, p.least) << p.name;
        EXPECT_EQ(display.applies >= 1, p.least > 0) << p.name;
        EXPECT_LE(display.applies, 1 + display.alarms) << p.name;
    }
    EXPECT_TRUE(display.contains("alarm")) << "the state pass sounded the alarms";

    display.reset();
    board.clickReset();
    EXPECT_EQ(display.applies, 1);
    EXPECT_GE(display.effects, 9) << "every slot's text and icon, in one batch";
}

} // namespace vek::test
