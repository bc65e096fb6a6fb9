#include "core/voice/VoiceAnnouncer.h"

#include <pthread.h>
#include <system_error>

namespace vek {

VoiceAnnouncer::VoiceAnnouncer(AlarmPlayer& player, const VoiceCache& cache, VoiceClock& clock)
    : m_player(player), m_cache(cache), m_clock(clock)
{
}

VoiceAnnouncer::~VoiceAnnouncer()
{
    stop();
}

bool VoiceAnnouncer::start()
{
    const std::lock_guard lock(m_mutex);
    if (m_thread.joinable() || m_stopping)
        return m_thread.joinable();
    // std::thread reports a thread the system will not create only by throwing.
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void VoiceAnnouncer::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void VoiceAnnouncer::announce(VoiceBoard board, VoiceSlotMask slots, int alarmKind)
{
    const VoiceSlotMask boardSlots = voiceSlotBit(voiceSlotCount(board)) - 1;
    if ((slots & boardSlots) == 0)
        return;
    const VoiceClock::TimePoint now = m_clock.now();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_alarmSwitch) {
            ++m_counts.silenced;
            return;
        }
        if (m_waiting.size() >= kMaxWaiting) {
            m_waiting.pop_front();
            ++m_counts.dropped;
        }
        m_waiting.push_back({board, slots & boardSlots, alarmKind, now});
    }
    m_wake.notify_all();
}

void VoiceAnnouncer::setAlarmSwitch(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_alarmSwitch = on;
    if (!on) {
        m_counts.silenced += int(m_waiting.size());
        m_waiting.clear();
    }
}

bool VoiceAnnouncer::alarmSwitch() const
{
    const std::lock_guard lock(m_mutex);
    return m_alarmSwitch;
}

std::size_t VoiceAnnouncer::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

VoiceAnnouncer::Counts VoiceAnnouncer::counts() const
{
    const std::lock_guard lock(m_mutex);
    return m_counts;
}

std::optional<VoiceClock::TimePoint> VoiceAnnouncer::pump()
{
    const VoiceClock::TimePoint now = m_clock.now();
    std::optional<Request> next;
    {
        const std::lock_guard lock(m_mutex);
        if (now < m_busyUntil)
            return m_waiting.empty() ? std::nullopt : std::optional(m_busyUntil);
        while (!m_waiting.empty() && !next) {
            if (now - m_waiting.front().askedAt > kMaxWait)
                ++m_counts.dropped;
            else
                next = m_waiting.front();
            m_waiting.pop_front();
        }
    }
    if (!next)
        return std::nullopt;

    // Outside the lock: joining the speech copies a few hundred kilobytes, and the player is not ours.
    const int waveId = alarmWaveFor(next->alarmKind);
    std::shared_ptr<const PcmWave> speech = m_cache.utterance(next->board, next->slots);
    const bool spoken = speech != nullptr;
    // The turn is counted from when the sound starts, not from when the queue was looked at: joining
    // the pieces takes its time, and a busy machine stretches it.
    const VoiceClock::TimePoint startedAt = m_clock.now();
    std::chrono::milliseconds length{0};
    if (spoken) {
        length = m_player.playSpoken(waveId, kAttention, std::move(speech));
    } else {
        m_player.playWave(waveId);
        length = waveLength(waveId);
    }

    const std::lock_guard lock(m_mutex);
    ++(spoken ? m_counts.spoken : m_counts.plain);
    m_busyUntil = startedAt + length + kPause;
    return m_waiting.empty() ? std::nullopt : std::optional(m_busyUntil);
}

void VoiceAnnouncer::run()
{
    pthread_setname_np(pthread_self(), "voice-say");
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        const std::optional<VoiceClock::TimePoint> next = pump();
        lock.lock();
        if (next)
            m_wake.wait_for(lock, *next - m_clock.now(), [this] { return m_stopping; });
        else
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
    }
}

} // namespace vek
