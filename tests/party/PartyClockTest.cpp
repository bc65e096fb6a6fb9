// The party clock runs with the boot clock from its first reading: a step of the wall clock moves
// nothing, a suspend counts.
#include "core/party/PartyClock.h"

#include <gtest/gtest.h>
#include <limits>

namespace vek {
namespace {

TEST(PartyClockTest, StartsAtTheWallClockAndRunsWithTheBootClock)
{
    RawClockReading raw{true, 1'767'225'600'123'456'789, 5'000'000'000};
    PartyClock clock([&] { return raw; });
    EXPECT_EQ(clock.nowMs(), 1'767'225'600'123);

    raw.bootNanos += 2'500'000'000;     // 2.5 s later...
    raw.wallNanos -= 3'600'000'000'000; // ...and the wall clock set back an hour
    EXPECT_EQ(clock.nowMs(), 1'767'225'602'623);

    raw.ok = false;
    EXPECT_FALSE(clock.nowMs().has_value());
    raw.ok = true;
    raw.bootNanos += 86'400'000'000'000; // a day of suspend
    EXPECT_EQ(clock.nowMs(), 1'767'225'602'623 + 86'400'000);
}

TEST(PartyClockTest, AFailedFirstReadingSetsNoBase)
{
    RawClockReading raw{false, 0, 0};
    PartyClock clock([&] { return raw; });
    EXPECT_FALSE(clock.nowMs().has_value());
    raw = RawClockReading{true, 1'767'225'600'000'000'000, 7};
    EXPECT_EQ(clock.nowMs(), 1'767'225'600'000);
}

TEST(PartyClockTest, TurnsBootClockReadingsIntoItsTimeAndBack)
{
    RawClockReading raw{true, 1'767'225'600'123'456'789, 5'000'000'000};
    PartyClock clock([&] { return raw; });
    // The first conversion reads the clocks, as nowMs() would.
    EXPECT_EQ(clock.msAtBoot(5'000'000'000), 1'767'225'600'123);
    raw.wallNanos += 3'600'000'000'000; // no later reading moves the base
    EXPECT_EQ(clock.msAtBoot(6'500'999'999), 1'767'225'601'623);
    EXPECT_EQ(clock.msAtBoot(6'501'000'000), 1'767'225'601'624);
    EXPECT_EQ(clock.msAtBoot(4'999'999'999), 1'767'225'600'122) << "floored, before the base too";
    EXPECT_EQ(clock.bootNanosAtMs(1'767'225'601'623), 6'500'000'000);
    EXPECT_EQ(clock.bootNanosAtMs(1'767'225'599'123), 4'000'000'000);
    EXPECT_EQ(clock.msAtBoot(*clock.bootNanosAtMs(1'767'225'999'000)), 1'767'225'999'000);
    // A moment centuries away saturates instead of overflowing.
    EXPECT_GT(clock.bootNanosAtMs(std::numeric_limits<std::int64_t>::max() / 4), std::int64_t(1) << 60);

    RawClockReading broken{false, 0, 0};
    PartyClock unreadable([&] { return broken; });
    EXPECT_FALSE(unreadable.msAtBoot(1).has_value());
    EXPECT_FALSE(unreadable.bootNanosAtMs(1).has_value());
}

TEST(PartyClockTest, ReadsTheRealClocks)
{
    PartyClock clock;
    const auto first = clock.nowMs();
    const auto second = clock.nowMs();
    ASSERT_TRUE(first && second);
    EXPECT_GE(*second, *first);
    EXPECT_GT(*first, 1'577'836'800'000);
}

} // namespace
} // namespace vek
