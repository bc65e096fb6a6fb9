// The real time source under an injected clock: the label follows the local wall clock, the timers
// the time elapsed on the boot clock, through daylight-saving changes, clock steps and a suspend; and
// the real clocks it reads, in a time namespace that stands for a suspend.
#include "core/boards/SystemTimeSource.h"

#include "core/boards/BoardSession.h"
#include "core/boards/TimeText.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace vek::test {
namespace {

constexpr std::int64_t kNanos = 1'000'000'000;

// Runs the test in a time zone with daylight saving, and puts the caller's back afterwards.
class InBerlin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_previous = tz;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_previous;
};

// A machine clock the test moves: the wall clock, and the boot clock that steps and DST leave alone.
struct FakeMachineClock
{
    RawClockReading raw{true, 0, 5'000 * kNanos};
    void pass(std::int64_t seconds) // real time passes: both clocks run
    {
        raw.wallNanos += seconds * kNanos;
        raw.bootNanos += seconds * kNanos;
    }
    void step(std::int64_t seconds) { raw.wallNanos += seconds * kNanos; } // the wall clock is set
};

struct ClockCase
{
    const char* name;
    std::int64_t startUtc;       // wall clock at the start, seconds since the epoch
    std::int64_t elapsed;        // real time that passes, suspended or not
    std::int64_t step;           // and how far the wall clock is set meanwhile
    const char* clockBefore;     // the label at the start
    const char* clockAfter;      // and after
    std::int32_t daySecondDelta; // how far the timers' day-second moved
};

void PrintTo(const ClockCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClockCaseTest : public InBerlin, public ::testing::WithParamInterface<ClockCase>
{
};

// The clock label's time, "hh:mm:ss".
std::string shownClock(const Board& board)
{
    const BoardSnapshot shot = board.snapshot();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", shot.hour, shot.minute, shot.second);
    return text;
}

// 2024-10-27 01:00 UTC: summer time ends in Berlin (03:00 CEST becomes 02:00 CET).
constexpr std::int64_t kAutumnChange = 1729990800;
// 2024-03-31 01:00 UTC: summer time begins (02:00 CET becomes 03:00 CEST).
constexpr std::int64_t kSpringChange = 1711846800;
// 2024-06-01 10:00:00 UTC, 12:00:00 in Berlin.
constexpr std::int64_t kJuneNoon = 1717236000;

TEST_P(ClockCaseTest, TheLabelShowsTheWallClockAndATimerCountsRealTime)
{
    const ClockCase& c = GetParam();
    FakeMachineClock machine;
    machine.raw.wallNanos = c.startUtc * kNanos + 250'000'000; // a quarter second into the second
    SystemTimeSource time([&] { return machine.raw; });
    RecordingDisplay display;
    HyulpoongBoard board(display, time, display, display);
    board.setUpPage();
    board.setPageVisible(true);
    board.clockPass();
    EXPECT_EQ(shownClock(board), c.clockBefore);
    const std::int32_t before = board.snapshot().daySecond;
    board.pulsePasses(17);
    board.clickSlot(1); // 419 s
    board.countdownPass();
    EXPECT_EQ(board.snapshot().slots[0].countdown, timeText(419));

    // Half the time passes, the wall clock is set, the rest passes.
    machine.pass(c.elapsed / 2);
    machine.step(c.step);
    machine.pass(c.elapsed - c.elapsed / 2);
    board.clockPass();
    board.countdownPass();
    board.statePass();
    EXPECT_EQ(shownClock(board), c.clockAfter);
    EXPECT_EQ(board.snapshot().daySecond - before, c.daySecondDelta);
    EXPECT_EQ(board.snapshot().slots[0].countdown, timeText(std::int32_t(419 - c.elapsed)));
    // The session file keeps the due moment on the wall clock as it now reads, so a restart reading
    // that clock finds the same time left.
    const auto session = board.sessionState();
    ASSERT_TRUE(session.has_value());
    ASSERT_EQ(session->running.size(), 1u);
    EXPECT_EQ(session->running[0].due, c.startUtc + c.step + 419);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCaseTest,
    ::testing::Values(ClockCase{"AutumnChange", kAutumnChange - 40, 60, 0, "02:59:20", "02:00:20", 60},
                      ClockCase{"SpringChange", kSpringChange - 40, 60, 0, "01:59:20", "03:00:20", 60},
                      ClockCase{"StepForwardFiveMinutes", kJuneNoon, 60, 300, "12:00:00", "12:06:00", 60},
                      ClockCase{"StepBackFiveMinutes", kJuneNoon, 60, -300, "12:00:00", "11:56:00", 60},
                      // A laptop suspended for 20 minutes: the boot clock ran on, so the timer is long due.
                      ClockCase{"SuspendTwentyMinutes", kJuneNoon, 1200, 0, "12:00:00", "12:20:00", 1200},
                      // Midnight comes as before: the day-second runs on past 86399.
                      ClockCase{"Midnight", kJuneNoon + 12 * 3600 - 10, 20, 0, "23:59:50", "00:00:10", 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InBerlin, TheCountedSecondsTickWithTheWallClocksAndAFailedReadingIsAFailedReading)
{
    FakeMachineClock machine;
    machine.raw.wallNanos = kJuneNoon * kNanos + 900'000'000;
    SystemTimeSource time([&] { return machine.raw; });
    LocalTimeReading first = time.now();
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(first.counted.has_value());
    EXPECT_EQ(first.counted->secondOfDay, 12 * 3600);
    EXPECT_EQ(first.counted->dayNumber, first.dayNumber);
    EXPECT_EQ(first.epoch, kJuneNoon);

    // A tenth of a second later the wall clock's second has turned, and so has the counted one.
    machine.raw.wallNanos += 100'000'000;
    machine.raw.bootNanos += 100'000'000;
    EXPECT_EQ(time.now().counted->secondOfDay, 12 * 3600 + 1);
    EXPECT_EQ(time.now().second, 1);

    machine.raw.ok = false;
    EXPECT_FALSE(time.now().ok);
    // Counting goes on from the first good reading, not from the one after the failure.
    machine.raw.ok = true;
    machine.pass(10);
    machine.step(-3600);
    const LocalTimeReading back = time.now();
    EXPECT_EQ(back.counted->secondOfDay, 12 * 3600 + 11);
    EXPECT_EQ(back.hour, 11);
    EXPECT_EQ(back.epoch, kJuneNoon + 11 - 3600);
}

// Runs a shell command, its standard error joined to its output. False when it could not be run or
// did not exit with 0.
bool run(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = ::pclose(pipe);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// After a suspend the boot clock is ahead of the monotonic clock by the time slept. A time namespace
// (root only) sets it ahead by ten days for the probe, which prints what readRawClock() read: the
// timers must follow the boot clock, or they stand still while the machine sleeps.
TEST(SystemTimeSourceSuspendTest, TheRawClockIsTheBootClockThatRunsThroughASuspend)
{
    constexpr std::int64_t kSlept = 10 * 86400;
    const std::string unshare = "unshare --time --boottime " + std::to_string(kSlept) + " ";
    std::string output;
    if (!run(unshare + "true", output))
        GTEST_SKIP() << "no time namespace here (it needs root and a kernel with time namespaces): "
                     << output;
    ASSERT_TRUE(run(unshare + VEK_BOOT_CLOCK_PROBE, output)) << "the probe failed: " << output;

    long long raw = 0;
    long long boottime = 0;
    long long monotonic = 0;
    ASSERT_EQ(
        std::sscanf(output.c_str(), "raw %lld boottime %lld monotonic %lld", &raw, &boottime, &monotonic), 3)
        << "the probe printed: " << output;
    ASSERT_GE(boottime - monotonic, (kSlept - 1) * kNanos)
        << "the time namespace did not set the boot clock ahead: " << output;
    const auto seconds = [](long long nanos) { return std::to_string(nanos / kNanos) + " s"; };
    EXPECT_LT(std::llabs(raw - boottime), kNanos)
        << "readRawClock() read " << seconds(raw) << " as its boot clock, where CLOCK_BOOTTIME read "
        << seconds(boottime) << " and CLOCK_MONOTONIC " << seconds(monotonic) << " after a 10-day suspend"
        << (std::llabs(raw - monotonic) < kNanos
                ? ": it reads CLOCK_MONOTONIC, which stops while the machine sleeps"
                : "");
}

} // namespace
} // namespace vek::test
