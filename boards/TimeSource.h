#pragma once

#include <cstdint>

namespace vek {

// One reading of the local clock.
struct LocalTimeReading
{
    bool ok = false; // false: the conversion to local time failed and the other fields mean nothing
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t dayNumber = 0; // local date as days since 1970-01-01; only differences are used
    std::int64_t epoch = 0;     // the same instant as seconds since 1970-01-01 00:00 UTC
};

// Where a board's clock loop reads the time. Only the clock loop calls it.
class TimeSource
{
public:
    virtual ~TimeSource() = default;
    virtual LocalTimeReading now() = 0;
};

} // namespace vek
