#pragma once

#include "core/boards/SystemTimeSource.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace vek {

// The clock every party time is read on: milliseconds since 1970, as the wall clock read the first time,
// then moved on by the boot clock (CLOCK_BOOTTIME), the same rule the boards' counted time follows
// (SystemTimeSource). So a step of the wall clock (NTP, a player setting it) moves no party time, and
// the offsets other members estimate of this clock stay put.
//
// Threads: nowMs() may be called from any thread (the board's for a local operation's time, the party
// thread for sending and receiving).
class PartyClock
{
public:
    explicit PartyClock(SystemTimeSource::RawClock raw = SystemTimeSource::readRawClock);

    // Empty while the clocks cannot be read (never seen on Linux).
    std::optional<std::int64_t> nowMs();
    // This clock at a reading of the boot clock, and back: what ties a board's counted time
    // (BoardClockLink) to the party's, to the millisecond, as both run on the boot clock. The first
    // call reads the clocks if nowMs() has not; empty while they cannot be read.
    std::optional<std::int64_t> msAtBoot(std::int64_t bootNanos);
    std::optional<std::int64_t> bootNanosAtMs(std::int64_t ms);

private:
    // Reads the clocks once if that was not done yet; true when the base is known.
    bool baseKnown();

    SystemTimeSource::RawClock m_raw;
    std::mutex m_mutex;
    std::optional<std::int64_t> m_baseMs; // the wall clock at the first good reading, less
    std::int64_t m_baseBootNanos = 0;     // the boot clock then
};

} // namespace vek
