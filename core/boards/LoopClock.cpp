#include "core/boards/LoopClock.h"

namespace vek {

namespace {

class SteadyLoopClock final : public LoopClock
{
public:
    Instant now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                    Instant deadline) override
    {
        wake.wait_until(lock, deadline);
    }
    void sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) override
    {
        wake.wait(lock);
    }
    void wakeAll(std::condition_variable& wake) override { wake.notify_all(); }
};

} // namespace

LoopClock& LoopClock::standard()
{
    static SteadyLoopClock clock;
    return clock;
}

} // namespace vek
