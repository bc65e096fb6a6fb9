#include "core/party/PartyClock.h"

#include <limits>
#include <utility>

namespace vek {

namespace {

constexpr std::int64_t kNanosPerMs = 1'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

PartyClock::PartyClock(SystemTimeSource::RawClock raw) : m_raw(std::move(raw)) {}

std::optional<std::int64_t> PartyClock::nowMs()
{
    const RawClockReading raw = m_raw();
    if (!raw.ok)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (!m_baseMs) {
        m_baseMs = floorDiv(raw.wallNanos, kNanosPerMs);
        m_baseBootNanos = raw.bootNanos;
    }
    return *m_baseMs + floorDiv(raw.bootNanos - m_baseBootNanos, kNanosPerMs);
}

bool PartyClock::baseKnown()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_baseMs)
            return true;
    }
    return nowMs().has_value();
}

std::optional<std::int64_t> PartyClock::msAtBoot(std::int64_t bootNanos)
{
    if (!baseKnown())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return *m_baseMs + floorDiv(bootNanos - m_baseBootNanos, kNanosPerMs);
}

std::optional<std::int64_t> PartyClock::bootNanosAtMs(std::int64_t ms)
{
    if (!baseKnown())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    // Saturates rather than overflows: 2^63 ns are some 292 years either way.
    std::int64_t nanos = 0;
    if (__builtin_mul_overflow(ms - *m_baseMs, kNanosPerMs, &nanos))
        return ms > *m_baseMs ? std::numeric_limits<std::int64_t>::max() / 2
                              : std::numeric_limits<std::int64_t>::min() / 2;
    return m_baseBootNanos + nanos;
}

} // namespace vek
