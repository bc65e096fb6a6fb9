#pragma once

#include "boards/TimeSource.h"

namespace vek {

// The real clock: time() converted with localtime_r.
class SystemTimeSource final : public TimeSource
{
public:
    LocalTimeReading now() override;

    // Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12).
    static std::int64_t daysFromCivil(std::int64_t year, int month, int day);
};

} // namespace vek
