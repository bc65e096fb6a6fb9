#pragma once

#include "core/sounds/AlarmSound.h"
#include "core/sounds/PcmWave.h"
#include "core/voice/VoicePcm.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace vek::test {

// The sound output as the tests see it: every wave handed to it, in order, and every spoken sound.
// Safe from any thread. release() marks the moment the owner of a real player would destroy it;
// lateCalls() counts the calls that were still inside then or came after it.
class RecordingAlarmPlayer : public AlarmPlayer
{
public:
    // One call of either kind, in the order they came.
    struct Call
    {
        int waveId = 0;
        bool spoken = false;
        std::chrono::milliseconds attention{0};
        std::shared_ptr<const PcmWave> speech;
    };

    void playWave(int waveId) override
    {
        enter();
        {
            const std::lock_guard lock(m_mutex);
            m_waves.push_back(waveId);
            m_calls.push_back({waveId, false, {}, nullptr});
        }
        leave();
    }

    // The length a real player reports: its attention part from the wave as shipped (kWaveFormats).
    std::chrono::milliseconds playSpoken(int waveId, std::chrono::milliseconds attention,
                                         std::shared_ptr<const PcmWave> speech) override
    {
        enter();
        std::size_t frames = 0;
        int rate = 0;
        if (const WaveFormat* format = waveFormatOf(waveId)) {
            frames = std::size_t(format->dataBytes / (format->channels * format->bitsPerSample / 8));
            rate = format->sampleRate;
        }
        const std::chrono::milliseconds length =
            speech ? spokenLength(frames, rate, attention, *speech) : std::chrono::milliseconds(0);
        {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back({waveId, true, attention, std::move(speech)});
        }
        leave();
        return length;
    }

    // The waves of playWave only.
    std::vector<int> waves() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waves;
    }

    std::vector<Call> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void release()
    {
        m_released = true;
        m_lateCalls.fetch_add(m_inside.load());
    }
    int lateCalls() const { return m_lateCalls.load(); }

private:
    void enter()
    {
        m_inside.fetch_add(1);
        if (m_released.load())
            m_lateCalls.fetch_add(1);
    }
    void leave() { m_inside.fetch_sub(1); }

    mutable std::mutex m_mutex;
    std::vector<int> m_waves;
    std::vector<Call> m_calls;
    std::atomic<int> m_inside{0};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_lateCalls{0};
};

} // namespace vek::test
