#pragma once

#include <cstdint>

namespace vek {

// At most `burst` events at once and `perSecond` a second over time: each event takes a token, tokens
// come back at `perSecond` a second up to `burst`. Starts full. Counts in thousandths of a token, so
// no floating point. A clock that goes back refills nothing.
//
// Units: milliseconds on one steady clock. Not thread-safe: one thread.
class TokenBucket
{
public:
    TokenBucket(int burst, int perSecond);

    // Takes a token if there is one.
    bool take(std::int64_t nowMs);

private:
    std::int64_t m_capacity; // thousandths of a token
    std::int64_t m_perMs;    // thousandths of a token that come back each millisecond
    std::int64_t m_tokens;
    std::int64_t m_lastMs = 0;
    bool m_started = false;
};

} // namespace vek
