// Prints what SystemTimeSource::readRawClock() reads as its boot clock beside the two clocks it could
// have read, in nanoseconds: "raw N boottime N monotonic N". SystemTimeSourceTest runs it in a time
// namespace whose boot clock is set ahead of its monotonic clock, as after a long suspend.
#include "core/boards/SystemTimeSource.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace {

std::int64_t nanosOf(clockid_t clock)
{
    timespec t{};
    if (::clock_gettime(clock, &t) != 0)
        return -1;
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

int main()
{
    const std::int64_t boottime = nanosOf(CLOCK_BOOTTIME);
    const vek::RawClockReading raw = vek::SystemTimeSource::readRawClock();
    const std::int64_t monotonic = nanosOf(CLOCK_MONOTONIC);
    if (!raw.ok)
        return 2;
    std::printf("raw %" PRId64 " boottime %" PRId64 " monotonic %" PRId64 "\n", raw.bootNanos, boottime,
                monotonic);
    return 0;
}
