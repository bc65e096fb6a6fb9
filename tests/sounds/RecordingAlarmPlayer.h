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
// Safe from any thread. A sound's end is told only when the test says so (end()), as a real output
// tells it when it has played the sound out. release() marks the moment the owner of a real player
// would destroy it; lateCalls() counts the calls that were still inside then or came after it.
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
        std::chrono::milliseconds length{0}; // what playSpoken returned
        SoundEndListener onEnd;              // until end() tells it
        std::chrono::steady_clock::time_point notBefore;
    };

    void playWave(int waveId) override
    {
        enter();
        {
            const std::lock_guard lock(m_mutex);
            m_waves.push_back(waveId);
            m_calls.push_back({waveId, false, {}, nullptr, {}, {}, {}});
        }
        leave();
    }

    // The length a real player reports: its attention part from the wave as shipped (kWaveFormats);
    // without speech, the wave whole, which is also noted among the waves.
    std::chrono::milliseconds playSpoken(int waveId, std::chrono::milliseconds attention,
                                         std::shared_ptr<const PcmWave> speech, SoundEndListener onEnd,
                                         std::chrono::steady_clock::time_point notBefore) override
    {
        enter();
        std::size_t frames = 0;
        int rate = 0;
        if (const WaveFormat* format = waveFormatOf(waveId)) {
            frames = std::size_t(format->dataBytes / (format->channels * format->bitsPerSample / 8));
            rate = format->sampleRate;
        }
        const bool spoken = speech != nullptr;
        const std::chrono::milliseconds length =
            spoken ? spokenLength(frames, rate, attention, *speech) : waveLength(waveId);
        {
            const std::lock_guard lock(m_mutex);
            if (!spoken)
                m_waves.push_back(waveId);
            m_calls.push_back(
                {waveId, spoken, attention, std::move(speech), length, std::move(onEnd), notBefore});
        }
        leave();
        return length;
    }

    // Tells the end of the sound of call `index` as the player's thread would, once; false when there
    // is no such call or its end was told already (or never asked for).
    bool end(std::size_t index, SoundEnd how = SoundEnd::PlayedOut)
    {
        SoundEndListener onEnd;
        {
            const std::lock_guard lock(m_mutex);
            if (index >= m_calls.size())
                return false;
            onEnd.swap(m_calls[index].onEnd);
        }
        if (!onEnd)
            return false;
        onEnd(how);
        return true;
    }

    // The waves played whole, by playWave or by playSpoken without speech.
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
