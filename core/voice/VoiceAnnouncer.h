#pragma once

#include "core/sounds/AlarmSound.h"
#include "core/voice/SpokenAlarm.h"
#include "core/voice/VoiceCache.h"
#include "core/voice/VoiceClock.h"
#include "core/voice/VoicePiece.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vek {

// Speaks the slots that enter Ready, one announcement at a time, through the alarm player.
//
// A board hands over, once per pass, the set of its slots that entered Ready in that pass
// (announce()); the set becomes one announcement: the board's alarm wave briefly as the attention
// sound, then the names in board order and "십 초 전" (VoiceCache::utterance, played by
// AlarmPlayer::playSpoken). Announcements never overlap: one waits in turn until the player has told
// that the one before has ended (played out, for a sound server once its stream has drained), and is
// then handed to the player at once, to start kPause after that end (the player leads it with silence
// until then; once handed over, it counts as playing). The sound's own length only bounds that wait: a player
// that never tells holds the queue for the length and kEndMargin, no longer.
//
// No Ready goes unheard, however long the one playing is: what waits is folded together rather than
// dropped. A set handed over while one of the same board waits joins it, and when the turn comes everything
// waiting goes as one announcement: the boards' names in the order the boards asked, each board's in board
// order, "십 초 전" once, led by the attention sound of the board that asked first. So nothing waits longer
// than the announcement under way and the pause, and the queue never holds more than one set per board.
// While the cache lacks a piece it needs (not rendered yet, or no speech engine), the boards take their turns
// one by one, and a board whose names cannot be said plays its plain alarm wave in its turn.
// With the alarm switch off nothing is queued, and turning it off drops what waits (the announcement playing
// plays out, as a plain alarm does).
//
// Threads: announce() and setAlarmSwitch() from any thread, the boards' loops included; they only
// queue and wake, and never call the player. The player and the cache are called from pump() only,
// which runs on the announcer's own thread "voice-say" once start() has made it, or is called by
// tests on their clock. The player tells a sound's end on its own thread; that only notes the moment
// and wakes "voice-say", and once the announcer is gone it reaches nothing. The player, the cache
// and the clock must outlive the announcer; its destructor stops the thread, after which nothing is
// played.
class VoiceAnnouncer final : public SpokenAlarm
{
public:
    // How much of the alarm wave leads an announcement.
    static constexpr std::chrono::milliseconds kAttention{500};
    // Silence between two announcements, so that they are heard as two: from the moment the player
    // told the end of one to the start of the next.
    static constexpr std::chrono::milliseconds kPause{300};
    // How much longer than its length a sound may take before its end is told: the output starts it
    // later than the call, a busy machine later still. Past it, the turn passes without the end.
    static constexpr std::chrono::seconds kEndMargin{3};
    struct Counts
    {
        int spoken = 0; // announcements played with speech
        int plain = 0;  // played as the plain alarm wave, for want of speech
        int joined = 0; // sets folded into another's announcement (every set asked for is one of these five)
        int silenced = 0; // asked for, or waiting, with the alarm switch off
        int untold = 0;   // played, but the player never told their end: the turn passed after kEndMargin
    };

    VoiceAnnouncer(AlarmPlayer& player, const VoiceCache& cache, VoiceClock& clock = VoiceClock::steady());
    ~VoiceAnnouncer() override;
    VoiceAnnouncer(const VoiceAnnouncer&) = delete;
    VoiceAnnouncer& operator=(const VoiceAnnouncer&) = delete;

    // Starts "voice-say", which runs pump() whenever there is something to do. False when the thread
    // could not be started (announcements then wait for someone to call pump()).
    bool start();
    // Stops and waits for the thread. Idempotent.
    void stop();

    // The board's slots in `slots` entered Ready together; `alarmKind` is the board's alarm kind, whose
    // wave leads the announcement. Returns at once. A set naming none of the board's slots is ignored.
    void announce(VoiceBoard board, VoiceSlotMask slots, int alarmKind) override;

    // The settings page's "알람 On/Off": off silences announcements as it silences the alarm.
    void setAlarmSwitch(bool on);
    bool alarmSwitch() const;

    // One turn: once the sound playing has ended, hands what waits to the player as one announcement, to
    // start when the pause after that end is over. Returns when to turn again, while announcements wait (a
    // sound's end told earlier wakes the thread before); nullopt when none does.
    std::optional<VoiceClock::TimePoint> pump();

    std::size_t waiting() const;
    Counts counts() const;

private:
    struct Request
    {
        VoiceBoard board;
        VoiceSlotMask slots;
        int alarmKind;
    };

    // The sound this announcer asked for last, until its end is told or its turn passes without it.
    struct Playing
    {
        std::uint64_t serial;
        VoiceClock::TimePoint giveUpAt; // the latest the end may come: length and kEndMargin
    };
    // What the player's listener holds: it reaches the announcer only while the announcer lives.
    struct EndLink;

    void run();
    // Adds the set to the one of its board that waits, or queues it (at the front: its turn came and
    // went for want of speech); false when it went into one that waited.
    bool queueLocked(const Request& request, bool front);
    void soundEnded(std::uint64_t serial);

    AlarmPlayer& m_player;
    const VoiceCache& m_cache;
    VoiceClock& m_clock;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_waiting;       // at most one per board, in the order the boards asked
    VoiceClock::TimePoint m_busyUntil{}; // the pause after the last sound's end
    std::optional<Playing> m_playing;
    std::uint64_t m_serial = 0;
    std::uint64_t m_events = 0; // every announce() and end told: wakes run()
    bool m_alarmSwitch = true;
    bool m_stopping = false;
    Counts m_counts;
    std::shared_ptr<EndLink> m_link;
    std::thread m_thread;
};

} // namespace vek
