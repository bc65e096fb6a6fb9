#pragma once

#include <functional>
#include <thread>

namespace vek {

// Starts the thread of one board loop. Tests hand a board one that refuses chosen loops.
class LoopThreadStarter
{
public:
    virtual ~LoopThreadStarter() = default;
    // loopNumber is 1 (clock) to 5 (pulse). On success `thread` runs `body` and the result is true;
    // false means no thread was started and `body` is dropped.
    virtual bool start(int loopNumber, std::function<void()> body, std::thread& thread) = 0;

    // A process-wide starter that makes plain std::threads of normal priority.
    static LoopThreadStarter& standard();
};

} // namespace vek
