#pragma once

#include <cstdint>

namespace vek {

// At most `burst` events at once and `perPeriod` every `periodMs` over time: each event takes a token,
// tokens come back at that rate up to `burst`. Starts full. Counts tokens in 1/periodMs parts, so no
// floating point. A clock that goes back refills nothing.
//
// Units: milliseconds on one steady clock. Not thread-safe: one thread.
class TokenBucket
{
public:
    TokenBucket(int burst, int perPeriod, std::int64_t periodMs = 1000);

    // Takes a token if there is one, and `reserve` more stay: a caller of lower rank passes a reserve
    // so that tokens are left for the others.
    bool take(std::int64_t nowMs, int reserve = 0);

private:
    std::int64_t m_period;   // the parts of a token
    std::int64_t m_capacity; // parts
    std::int64_t m_perMs;    // parts that come back each millisecond
    std::int64_t m_tokens;
    std::int64_t m_lastMs = 0;
    bool m_started = false;
};

} // namespace vek
