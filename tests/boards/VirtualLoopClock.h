#pragma once

#include "core/boards/LoopClock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace vek::test {

// Loop time that moves only when the test moves it, for boards whose loops run on real threads.
// advanceTo() ends the loops' sleeps one deadline after the other, in order, and after each waits until
// every loop sleeps again: each pass runs at the very instant it falls on, and takes no time. Every
// sleep that ends is logged with the sleeping thread's name ("hyul-state"), the instant, and whether its
// deadline ended it or the board woke it.
class VirtualLoopClock : public LoopClock
{
public:
    struct Wake
    {
        std::string thread;
        long long at = 0; // ms since the start
        bool onTime = false;
    };

    // `loops`: how many loop threads sleep on this clock once their boards have started.
    explicit VirtualLoopClock(int loops) : m_loops(loops) {}

    Instant now() override
    {
        std::lock_guard guard(m_mutex);
        return m_now;
    }
    void sleepUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                    Instant deadline) override
    {
        sleepOn(lock, wake, deadline);
    }
    void sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) override
    {
        sleepOn(lock, wake, std::nullopt);
    }
    void wakeAll(std::condition_variable& wake) override
    {
        wakeWhere([&](const Sleeper& sleeper) { return sleeper.board == &wake; }, false);
    }

    long long elapsed() const
    {
        std::lock_guard guard(m_mutex);
        return msOf(m_now);
    }

    // Waits until every loop sleeps and none has a deadline that has come.
    void settle()
    {
        std::unique_lock guard(m_mutex);
        if (!m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return settledLocked(); }))
            throw std::runtime_error("the loops did not settle");
    }

    // Moves the time to `ms` since the start, ending the sleeps whose deadlines come on the way.
    void advanceTo(long long ms)
    {
        const Instant until = Instant() + std::chrono::milliseconds(ms);
        for (;;) {
            settle();
            {
                std::lock_guard guard(m_mutex);
                std::optional<Instant> earliest;
                for (const Sleeper& sleeper : m_sleepers) {
                    if (sleeper.deadline && (!earliest || *sleeper.deadline < *earliest))
                        earliest = sleeper.deadline;
                }
                if (!earliest || *earliest > until) {
                    m_now = std::max(m_now, until);
                    return;
                }
                m_now = *earliest;
            }
            const Instant now = this->now();
            wakeWhere([&](const Sleeper& sleeper) { return sleeper.deadline && *sleeper.deadline <= now; },
                      true);
        }
    }

    // The sleeps that ended since the last call.
    std::vector<Wake> takeWakes()
    {
        std::lock_guard guard(m_mutex);
        std::vector<Wake> wakes;
        wakes.swap(m_wakes);
        return wakes;
    }

private:
    struct Sleeper
    {
        std::string thread;
        std::condition_variable* board = nullptr; // the board's condition variable: which board
        std::mutex* lock = nullptr;               // the board's lock, held by the sleeper until it sleeps
        std::optional<Instant> deadline;
        bool waking = false; // under m_mutex: a waker has picked it
        bool onTime = false; // under m_mutex
        bool woken = false;  // under the board's lock
        std::condition_variable own;
    };

    static long long msOf(Instant instant)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    }

    void sleepOn(std::unique_lock<std::mutex>& lock, std::condition_variable& board,
                 std::optional<Instant> deadline)
    {
        std::list<Sleeper>::iterator me;
        {
            std::lock_guard guard(m_mutex);
            if (deadline && m_now >= *deadline)
                return;
            me = m_sleepers.emplace(m_sleepers.end());
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            me->thread = name;
            me->board = &board;
            me->lock = lock.mutex();
            me->deadline = deadline;
            m_changed.notify_all();
        }
        me->own.wait(lock, [&] { return me->woken; });
        std::lock_guard guard(m_mutex);
        m_wakes.push_back({me->thread, msOf(m_now), me->onTime});
        m_sleepers.erase(me);
        m_changed.notify_all();
    }

    template <typename Which> void wakeWhere(Which which, bool onTime)
    {
        std::vector<Sleeper*> picked;
        {
            std::lock_guard guard(m_mutex);
            for (Sleeper& sleeper : m_sleepers) {
                if (!sleeper.waking && which(sleeper)) {
                    sleeper.waking = true;
                    sleeper.onTime = onTime;
                    picked.push_back(&sleeper);
                }
            }
        }
        // A listed sleeper holds its board's lock until it sleeps: with the lock taken here it sleeps,
        // and the notification reaches it. It leaves the list only once woken, after this lets go.
        for (Sleeper* sleeper : picked) {
            std::lock_guard boardLock(*sleeper->lock);
            sleeper->woken = true;
            sleeper->own.notify_one();
        }
    }

    bool settledLocked() const
    {
        if (int(m_sleepers.size()) != m_loops)
            return false;
        return std::none_of(m_sleepers.begin(), m_sleepers.end(), [&](const Sleeper& sleeper) {
            return sleeper.waking || (sleeper.deadline && *sleeper.deadline <= m_now);
        });
    }

    const int m_loops;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Instant m_now{};
    std::list<Sleeper> m_sleepers;
    std::vector<Wake> m_wakes;
};

} // namespace vek::test
