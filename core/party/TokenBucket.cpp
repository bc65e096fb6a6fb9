#include "core/party/TokenBucket.h"

#include <algorithm>

namespace vek {

TokenBucket::TokenBucket(int burst, int perPeriod, std::int64_t periodMs)
    : m_period(std::max<std::int64_t>(periodMs, 1)), m_capacity(std::int64_t(std::max(burst, 1)) * m_period),
      m_perMs(std::max(perPeriod, 0)), m_tokens(m_capacity)
{
}

bool TokenBucket::take(std::int64_t nowMs, int reserve)
{
    if (m_started && nowMs > m_lastMs) {
        // Bounded before multiplying: a long silence fills the bucket and no more.
        const std::int64_t elapsed = std::min(nowMs - m_lastMs, m_capacity);
        m_tokens = std::min(m_capacity, m_tokens + elapsed * m_perMs);
    }
    if (!m_started || nowMs > m_lastMs)
        m_lastMs = nowMs;
    m_started = true;
    if (m_tokens < (1 + std::int64_t(std::max(reserve, 0))) * m_period)
        return false;
    m_tokens -= m_period;
    return true;
}

} // namespace vek
