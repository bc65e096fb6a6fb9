#include "core/voice/VoiceAnnouncer.h"

#include <algorithm>
#include <pthread.h>
#include <span>
#include <system_error>
#include <vector>

namespace vek {

// The player may tell a sound's end after the announcer is gone (the sound outlives it): the
// listener holds this, which the destructor cuts under its lock.
struct VoiceAnnouncer::EndLink
{
    std::mutex mutex;
    VoiceAnnouncer* owner;
};

VoiceAnnouncer::VoiceAnnouncer(AlarmPlayer& player, const VoiceCache& cache, VoiceClock& clock)
    : m_player(player), m_cache(cache), m_clock(clock), m_link(std::make_shared<EndLink>())
{
    m_link->owner = this;
}

VoiceAnnouncer::~VoiceAnnouncer()
{
    stop();
    const std::lock_guard lock(m_link->mutex);
    m_link->owner = nullptr;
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
    {
        const std::lock_guard lock(m_mutex);
        if (!m_alarmSwitch) {
            ++m_counts.silenced;
            return;
        }
        if (!queueLocked({board, slots & boardSlots, alarmKind}, false))
            ++m_counts.joined;
        ++m_events;
    }
    m_wake.notify_all();
}

bool VoiceAnnouncer::queueLocked(const Request& request, bool front)
{
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [&](const Request& waiting) { return waiting.board == request.board; });
    if (same == m_waiting.end()) {
        if (front)
            m_waiting.push_front(request);
        else
            m_waiting.push_back(request);
        return true;
    }
    // The set waiting keeps its place and its attention sound; a set that comes back to the front
    // asked first, so its place and sound are the ones to keep.
    same->slots |= request.slots;
    if (front) {
        same->alarmKind = request.alarmKind;
        std::rotate(m_waiting.begin(), same, same + 1);
    }
    return false;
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
    std::deque<Request> taken;
    std::uint64_t serial = 0;
    VoiceClock::TimePoint startAt;
    {
        const std::lock_guard lock(m_mutex);
        if (m_playing) {
            if (now < m_playing->giveUpAt)
                return m_waiting.empty() ? std::nullopt : std::optional(m_playing->giveUpAt);
            // The player never told: the sound is taken as over now, or the queue would stall for good.
            m_playing.reset();
            m_busyUntil = now + kPause;
            ++m_counts.untold;
        }
        if (m_waiting.empty())
            return std::nullopt;
        // The next one goes to the player as soon as the one before has ended, to start when the pause
        // is over: the player leads it with silence until then, so the pause is exact however long
        // this thread and the player's take to wake on a busy machine.
        startAt = std::max(now, m_busyUntil);
        taken.swap(m_waiting);
        // Noted before the call: a player may tell the end before it returns.
        serial = ++m_serial;
        m_playing = Playing{serial, VoiceClock::TimePoint::max()};
    }

    // Outside the lock: joining the speech copies a few hundred kilobytes, and the player is not ours.
    // Without speech, the player plays the wave whole, and tells its end all the same.
    std::vector<VoiceBoardSlots> parts;
    for (const Request& request : taken)
        parts.push_back({request.board, request.slots});
    std::shared_ptr<const PcmWave> speech = m_cache.utterance(parts);
    if (!speech && taken.size() > 1) {
        // Names missing: the first board alone now, in speech if its own names are there, the rest in
        // turns of their own.
        speech = m_cache.utterance(std::span(parts).first(1));
        const std::lock_guard lock(m_mutex);
        for (auto later = taken.rbegin(); later + 1 != taken.rend(); ++later)
            if (!queueLocked(*later, true))
                ++m_counts.joined;
        taken.resize(1);
    }
    const bool spoken = speech != nullptr;
    SoundEndListener onEnd = [link = m_link, serial](SoundEnd) {
        const std::lock_guard lock(link->mutex);
        if (link->owner)
            link->owner->soundEnded(serial);
    };
    const VoiceClock::TimePoint handedAt = m_clock.now();
    const std::chrono::milliseconds length = m_player.playSpoken(
        alarmWaveFor(taken.front().alarmKind), kAttention, std::move(speech), std::move(onEnd), startAt);

    const std::lock_guard lock(m_mutex);
    ++(spoken ? m_counts.spoken : m_counts.plain);
    m_counts.joined += int(taken.size()) - 1;
    if (m_playing && m_playing->serial == serial)
        m_playing->giveUpAt = std::max(handedAt, startAt) + length + kEndMargin;
    if (m_waiting.empty())
        return std::nullopt;
    return m_playing ? m_playing->giveUpAt : m_busyUntil;
}

// On the player's thread: played out, cut off or failed alike, the pause is counted from now, when
// the sound was last heard.
void VoiceAnnouncer::soundEnded(std::uint64_t serial)
{
    const VoiceClock::TimePoint now = m_clock.now();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_playing || m_playing->serial != serial)
            return;
        m_playing.reset();
        m_busyUntil = now + kPause;
        ++m_events;
    }
    m_wake.notify_all();
}

void VoiceAnnouncer::run()
{
    pthread_setname_np(pthread_self(), "voice-say");
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Whatever happens while pump() runs ends the wait below at once.
        const std::uint64_t seen = m_events;
        lock.unlock();
        const std::optional<VoiceClock::TimePoint> next = pump();
        lock.lock();
        const auto woken = [this, seen] { return m_stopping || m_events != seen; };
        if (next)
            m_wake.wait_for(lock, *next - m_clock.now(), woken);
        else
            m_wake.wait(lock, woken);
    }
}

} // namespace vek
