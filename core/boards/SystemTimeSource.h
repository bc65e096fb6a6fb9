#pragma once

#include "core/boards/TimeSource.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vek {

// One look at the machine's clocks: the wall clock, and a clock that only runs forward, through
// suspend too (CLOCK_BOOTTIME), both in nanoseconds.
struct RawClockReading
{
    bool ok = false;
    std::int64_t wallNanos = 0; // since 1970-01-01 00:00 UTC
    std::int64_t bootNanos = 0; // since some moment before, not moved by clock steps
};

// The real clock. The label shows the local wall time (time converted with localtime_r), but timers
// count by the local time of the first good reading plus the time elapsed since on the boot clock,
// so a daylight-saving change or a clock step (NTP, a player setting the clock) moves no timer, and
// after a suspend timers are due as they would be had the machine run on.
class SystemTimeSource final : public TimeSource
{
public:
    using RawClock = std::function<RawClockReading()>;

    // `raw` reads the clocks; the default reads CLOCK_REALTIME and CLOCK_BOOTTIME. Local time is
    // converted with the process's time zone (TZ).
    explicit SystemTimeSource(RawClock raw = readRawClock);

    LocalTimeReading now() override;

    static RawClockReading readRawClock();

    // Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12).
    static std::int64_t daysFromCivil(std::int64_t year, int month, int day);

private:
    struct Base
    {
        std::int64_t bootNanos;  // the boot clock at the first good reading,
        std::int64_t localNanos; // less the local wall time then, as nanoseconds since 1970-01-01
    };

    RawClock m_raw;
    std::optional<Base> m_base;
};

} // namespace vek
