#include "core/party/PartyClock.h"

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

} // namespace vek
