#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vek {

// The time a board's loops keep their periods by, and their sleep. Tests hand a board one on virtual
// time, to see when each pass falls and how often each loop wakes.
//
// A loop calls now(), sleepUntil() and sleep() holding its board's lock, which a sleep releases while it
// lasts; the board calls wakeAll() without it, after changing under the lock what the sleepers wait for.
// `wake` is the board's own condition variable and tells the boards apart.
class LoopClock
{
public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~LoopClock() = default;
    virtual Instant now() = 0;
    // Sleeps until `deadline` or until woken; may also return early for nothing, so the caller checks again.
    virtual void sleepUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                            Instant deadline) = 0;
    // Sleeps until woken (or for nothing, as above).
    virtual void sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) = 0;
    // Wakes every loop sleeping on `wake`.
    virtual void wakeAll(std::condition_variable& wake) = 0;

    // The process-wide one: the monotonic clock and the condition variable's own waits.
    static LoopClock& standard();
};

} // namespace vek
