#include "boards/SystemTimeSource.h"

#include <ctime>

namespace vek {

LocalTimeReading SystemTimeSource::now()
{
    LocalTimeReading reading;
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    if (seconds == static_cast<std::time_t>(-1) || localtime_r(&seconds, &local) == nullptr)
        return reading;
    reading.ok = true;
    reading.epoch = std::int64_t(seconds);
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    // A leap second reads as the last ordinary second of its minute.
    reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    reading.dayNumber = daysFromCivil(std::int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday);
    return reading;
}

std::int64_t SystemTimeSource::daysFromCivil(std::int64_t year, int month, int day)
{
    // Howard Hinnant's days_from_civil: years counted from March so the leap day comes last.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace vek
