#pragma once

#include "core/sounds/AlarmSound.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vek::test {

// The sound output as the tests see it: every wave handed to it, in order. Safe from any thread.
// release() marks the moment the owner of a real player would destroy it; lateCalls() counts the calls
// that were still inside then or came after it.
class RecordingAlarmPlayer : public AlarmPlayer
{
public:
    void playWave(int waveId) override
    {
        m_inside.fetch_add(1);
        if (m_released.load())
            m_lateCalls.fetch_add(1);
        {
            const std::lock_guard lock(m_mutex);
            m_waves.push_back(waveId);
        }
        m_inside.fetch_sub(1);
    }

    std::vector<int> waves() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waves;
    }

    void release()
    {
        m_released = true;
        m_lateCalls.fetch_add(m_inside.load());
    }
    int lateCalls() const { return m_lateCalls.load(); }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_waves;
    std::atomic<int> m_inside{0};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_lateCalls{0};
};

} // namespace vek::test
