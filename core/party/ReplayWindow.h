#pragma once

#include <cstdint>

namespace vek {

// The message counters seen from one sender: the highest, and which of the kWidth below it. A counter
// seen before, or more than kWidth below the highest (too late to tell), is a replay. Messages that
// arrive out of order within the window are each taken once.
//
// Not thread-safe: one thread.
class ReplayWindow
{
public:
    static constexpr std::uint32_t kWidth = 64;

    // True, and the counter is marked seen, when it had not been seen; false for a replay. 0 never
    // passes (counters start at 1).
    bool take(std::uint32_t counter);
    bool seen(std::uint32_t counter) const;

private:
    std::uint32_t m_highest = 0; // 0: none yet
    std::uint64_t m_below = 0;   // bit i: m_highest - 1 - i was seen
};

} // namespace vek
