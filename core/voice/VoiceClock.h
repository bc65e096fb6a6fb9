#pragma once

#include <chrono>

namespace vek {

// The clock the announcer measures waits and lengths of sounds by. Tests hand it one they move.
class VoiceClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~VoiceClock() = default;
    virtual TimePoint now() = 0;

    // The process's monotonic clock.
    static VoiceClock& steady();
};

} // namespace vek
