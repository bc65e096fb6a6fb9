#include "core/boards/SystemTimeSource.h"

#include <ctime>
#include <utility>

namespace vek {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

SystemTimeSource::SystemTimeSource(RawClock raw) : m_raw(std::move(raw)) {}

RawClockReading SystemTimeSource::readRawClock()
{
    RawClockReading raw;
    timespec wall{};
    timespec boot{};
    if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return raw;
    raw.ok = true;
    raw.wallNanos = std::int64_t(wall.tv_sec) * kNanosPerSecond + wall.tv_nsec;
    raw.bootNanos = std::int64_t(boot.tv_sec) * kNanosPerSecond + boot.tv_nsec;
    return raw;
}

LocalTimeReading SystemTimeSource::now()
{
    LocalTimeReading reading;
    const RawClockReading raw = m_raw();
    if (!raw.ok)
        return reading;
    const std::time_t seconds = std::time_t(floorDiv(raw.wallNanos, kNanosPerSecond));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return reading;
    reading.ok = true;
    reading.epoch = std::int64_t(seconds);
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    // A leap second reads as the last ordinary second of its minute.
    reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    reading.dayNumber = daysFromCivil(std::int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday);

    // The local time as nanoseconds since 1970-01-01 local midnight, with the wall clock's fraction
    // of a second, so the counted seconds tick together with the label's.
    const std::int64_t localNanos =
        (reading.dayNumber * kSecondsPerDay + reading.hour * 3600 + reading.minute * 60 + reading.second) *
            kNanosPerSecond +
        (raw.wallNanos - std::int64_t(seconds) * kNanosPerSecond);
    if (!m_base)
        m_base = Base{raw.bootNanos, localNanos};
    const std::int64_t countedNanos = m_base->localNanos + (raw.bootNanos - m_base->bootNanos);
    const std::int64_t countedSeconds = floorDiv(countedNanos, kNanosPerSecond);
    reading.counted =
        CountedTime{floorDiv(countedSeconds, kSecondsPerDay),
                    int(countedSeconds - floorDiv(countedSeconds, kSecondsPerDay) * kSecondsPerDay),
                    std::int32_t(countedNanos - countedSeconds * kNanosPerSecond), raw.bootNanos};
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
