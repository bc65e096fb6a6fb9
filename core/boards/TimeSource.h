#pragma once

#include <cstdint>
#include <optional>

namespace vek {

// The time the boards count by when it is not the wall clock's: a local date and second of the day.
struct CountedTime
{
    std::int64_t dayNumber = 0; // days since 1970-01-01, as LocalTimeReading::dayNumber
    int secondOfDay = 0;        // 0..86399
    // The fraction of the counted second, and the boot clock (CLOCK_BOOTTIME) at the reading when the
    // counted time runs on it: what ties the boards' time to other clocks of the boot clock, to the
    // millisecond (BoardClockLink).
    std::int32_t nanos = 0; // 0..999'999'999
    std::optional<std::int64_t> bootNanos = std::nullopt;
};

// One reading of the local clock.
struct LocalTimeReading
{
    bool ok = false; // false: the conversion to local time failed and the other fields mean nothing
    // The local wall time, as the clock label shows it.
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t dayNumber = 0; // local date as days since 1970-01-01; only differences are used
    std::int64_t epoch = 0;     // the same instant as seconds since 1970-01-01 00:00 UTC
    // What the timers count by, when set; otherwise they count by the wall time above.
    std::optional<CountedTime> counted = std::nullopt;
};

// Where a board's clock loop reads the time. Only the clock loop calls it.
class TimeSource
{
public:
    virtual ~TimeSource() = default;
    virtual LocalTimeReading now() = 0;
};

} // namespace vek
