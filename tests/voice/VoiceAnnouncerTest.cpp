// The announcer's queue on a clock the test moves: one announcement at a time, each once the player
// has told that the one before has ended, and a pause after that; what waits meanwhile folded into one,
// so that every Ready is heard; silenced by the alarm switch; the plain alarm while the speech is not
// there yet.
// Then on real threads, with a player whose output tells its ends from a thread of its own.
#include "core/voice/VoiceAnnouncer.h"

#include "core/voice/VoicePcm.h"
#include "core/voice/VoicePhrase.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/voice/VoiceTestWaves.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vek::VoiceBoard;
using vek::voiceSlotBit;
using vek::test::RecordingAlarmPlayer;

constexpr VoiceBoard H = VoiceBoard::Hyulpoong;
constexpr VoiceBoard B = VoiceBoard::Buyodo;
constexpr int kBeam = 1; // wave 160: its first half second leads every announcement here

std::int64_t msOf(vek::VoiceClock::TimePoint at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

class FakeVoiceClock final : public vek::VoiceClock
{
public:
    TimePoint now() override { return TimePoint(std::chrono::milliseconds(m_ms.load())); }
    void set(std::int64_t ms) { m_ms = ms; }

private:
    std::atomic<std::int64_t> m_ms{0};
};

// Every name lasts 1 s and the ending 0.5 s, so that an announcement of one name plays 2270 ms
// (0.5 s of attention, 150 ms pause, the name, 120 ms, the ending), of two 3490 ms, of three 4710 ms.
// The player here tells each end kLate after that (a sound server starts a stream later than the call),
// so with the 300 ms between announcements the next may start 2770, 3990 or 5210 ms after it.
constexpr std::int64_t kLate = 200;
void fillCache(vek::VoiceCache& cache, double nameSeconds = 1.0, double endingSeconds = 0.5)
{
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        cache.setSynthesised(piece,
                             std::make_shared<const vek::PcmWave>(vek::test::voiceTone(
                                 piece == vek::kSuffixPiece ? endingSeconds : nameSeconds,
                                 200 + 20 * piece))); // a pitch per piece: joins in another order differ
}

struct Step
{
    enum Kind
    {
        Ask,
        SwitchOff,
        SwitchOn
    };
    std::int64_t at; // ms
    Kind kind;
    VoiceBoard board = H;
    vek::VoiceSlotMask slots = 0;
};

Step ask(std::int64_t at, VoiceBoard board, vek::VoiceSlotMask slots)
{
    return {at, Step::Ask, board, slots};
}

struct Played
{
    std::int64_t at;
    std::vector<vek::VoiceBoardSlots> parts; // in the order they are said
};

std::string phraseOf(const std::vector<vek::VoiceBoardSlots>& parts)
{
    std::string phrase;
    for (const auto& part : parts)
        phrase += vek::voicePhrase(part.board, part.slots) + " / ";
    return phrase;
}

// How the player tells the end of each sound.
enum class Ends
{
    Late,      // played out, kLate after its length
    AtOnce,    // failed, told at once
    NeverTold, // never: each turn passes once its length and the margin are over
};

struct QueueCase
{
    std::string what;
    std::vector<Step> steps;
    std::vector<Played> played;
    int joined = 0;
    int silenced = 0;
    Ends ends = Ends::Late;
    int untold = 0;
};

class VoiceQueueTest : public testing::TestWithParam<QueueCase>
{
};

// Moves the clock in steps of 10 ms up to `untilMs`, doing each step's asks and switches and a turn of
// the announcer, then telling the ends due then; notes when each sound was to start (the moment the
// announcer handed over with it) and when its end was told.
struct QueueRun
{
    std::vector<std::int64_t> startedAt;
    std::vector<std::int64_t> endsAt; // -1: never told
};

QueueRun runQueue(vek::VoiceAnnouncer& announcer, RecordingAlarmPlayer& player, FakeVoiceClock& clock,
                  const std::vector<Step>& steps, Ends ends, std::int64_t untilMs)
{
    QueueRun run;
    for (std::int64_t t = 0; t <= untilMs; t += 10) {
        clock.set(t);
        for (const Step& step : steps) {
            if (step.at != t)
                continue;
            if (step.kind == Step::Ask)
                announcer.announce(step.board, step.slots, kBeam);
            else
                announcer.setAlarmSwitch(step.kind == Step::SwitchOn);
        }
        const std::size_t before = player.calls().size();
        announcer.pump();
        const std::vector<RecordingAlarmPlayer::Call> calls = player.calls();
        if (calls.size() > before) {
            const std::int64_t start = msOf(calls.back().notBefore);
            EXPECT_GE(start, t);
            run.startedAt.push_back(start);
            const std::int64_t length = calls.back().length.count();
            run.endsAt.push_back(ends == Ends::Late     ? start + length + kLate
                                 : ends == Ends::AtOnce ? start
                                                        : -1);
        }
        for (std::size_t i = 0; i < run.endsAt.size(); ++i) {
            if (run.endsAt[i] == t) {
                EXPECT_TRUE(
                    player.end(i, ends == Ends::Late ? vek::SoundEnd::PlayedOut : vek::SoundEnd::Failed));
            }
        }
    }
    return run;
}

TEST_P(VoiceQueueTest, PlaysInTurnFoldsWhatWaits)
{
    const QueueCase& c = GetParam();
    vek::VoiceCache cache;
    fillCache(cache);
    RecordingAlarmPlayer player;
    FakeVoiceClock clock;
    vek::VoiceAnnouncer announcer(player, cache, clock);
    const std::vector<std::int64_t> startedAt =
        runQueue(announcer, player, clock, c.steps, c.ends, 15000).startedAt;

    const std::vector<RecordingAlarmPlayer::Call> calls = player.calls();
    ASSERT_EQ(calls.size(), c.played.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Played& expected = c.played[i];
        SCOPED_TRACE(phraseOf(expected.parts));
        EXPECT_EQ(startedAt[i], expected.at);
        EXPECT_TRUE(calls[i].spoken);
        EXPECT_EQ(calls[i].waveId, 160);
        EXPECT_EQ(calls[i].attention, vek::VoiceAnnouncer::kAttention);
        ASSERT_TRUE(calls[i].speech);
        EXPECT_EQ(calls[i].speech->samples, cache.utterance(expected.parts)->samples);
    }
    const vek::VoiceAnnouncer::Counts counts = announcer.counts();
    EXPECT_EQ(counts.spoken, int(c.played.size()));
    EXPECT_EQ(counts.plain, 0);
    EXPECT_EQ(counts.joined, c.joined);
    EXPECT_EQ(counts.silenced, c.silenced);
    EXPECT_EQ(counts.untold, c.untold);
    EXPECT_EQ(announcer.waiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Queue, VoiceQueueTest,
    testing::Values(
        QueueCase{"one_at_once", {ask(0, H, voiceSlotBit(0))}, {{0, {{H, voiceSlotBit(0)}}}}},
        QueueCase{"one_pass_is_one_announcement",
                  {ask(0, H, voiceSlotBit(0) | voiceSlotBit(4))},
                  {{0, {{H, voiceSlotBit(0) | voiceSlotBit(4)}}}}},
        QueueCase{"second_waits_for_the_first_to_play_out",
                  {ask(0, H, voiceSlotBit(0)), ask(1000, H, voiceSlotBit(4))},
                  {{0, {{H, voiceSlotBit(0)}}}, {2770, {{H, voiceSlotBit(4)}}}}},
        QueueCase{"nothing_waits_after_a_silence",
                  {ask(0, H, voiceSlotBit(0)), ask(4000, H, voiceSlotBit(4))},
                  {{0, {{H, voiceSlotBit(0)}}}, {4000, {{H, voiceSlotBit(4)}}}}},
        QueueCase{
            "what_waits_behind_one_goes_as_one_in_board_order",
            {ask(0, H, voiceSlotBit(0)), ask(100, H, voiceSlotBit(3)), ask(600, H, voiceSlotBit(1)),
             ask(700, H, voiceSlotBit(2))},
            {{0, {{H, voiceSlotBit(0)}}}, {2770, {{H, voiceSlotBit(1) | voiceSlotBit(2) | voiceSlotBit(3)}}}},
            2},
        QueueCase{
            "a_long_one_holds_the_next_until_its_end",
            {ask(0, H, voiceSlotBit(0) | voiceSlotBit(1) | voiceSlotBit(2)), ask(210, H, voiceSlotBit(3))},
            {{0, {{H, voiceSlotBit(0) | voiceSlotBit(1) | voiceSlotBit(2)}}},
             {5210, {{H, voiceSlotBit(3)}}}}},
        QueueCase{"a_slot_asked_twice_while_waiting_is_named_once",
                  {ask(0, H, voiceSlotBit(0) | voiceSlotBit(1) | voiceSlotBit(2)),
                   ask(200, H, voiceSlotBit(3)), ask(220, H, voiceSlotBit(3) | voiceSlotBit(4))},
                  {{0, {{H, voiceSlotBit(0) | voiceSlotBit(1) | voiceSlotBit(2)}}},
                   {5210, {{H, voiceSlotBit(3) | voiceSlotBit(4)}}}},
                  1},
        // The boards in the order they asked: 부유도 first here, though 혈풍사막 asked before it too.
        QueueCase{"both_boards_waiting_are_one_announcement",
                  {ask(0, H, voiceSlotBit(0)), ask(50, B, voiceSlotBit(1)), ask(60, H, voiceSlotBit(8))},
                  {{0, {{H, voiceSlotBit(0)}}}, {2770, {{B, voiceSlotBit(1)}, {H, voiceSlotBit(8)}}}},
                  1},
        QueueCase{"switch_off_drops_what_waits_and_refuses_more",
                  {ask(0, H, voiceSlotBit(0)),
                   ask(100, H, voiceSlotBit(1)),
                   {200, Step::SwitchOff},
                   ask(300, H, voiceSlotBit(2)),
                   {400, Step::SwitchOn},
                   ask(500, H, voiceSlotBit(3))},
                  {{0, {{H, voiceSlotBit(0)}}}, {2770, {{H, voiceSlotBit(3)}}}},
                  0,
                  2},
        // A sound cut off or failed (told as it was to start) is over when told so: the pause runs from
        // there.
        QueueCase{"an_end_told_at_once_is_followed_by_the_pause_alone",
                  {ask(0, H, voiceSlotBit(0)), ask(10, H, voiceSlotBit(1)), ask(20, H, voiceSlotBit(2))},
                  {{0, {{H, voiceSlotBit(0)}}}, {300, {{H, voiceSlotBit(1)}}}, {600, {{H, voiceSlotBit(2)}}}},
                  0,
                  0,
                  Ends::AtOnce},
        // A player that never tells holds the queue for the sound's length and the margin, no longer.
        QueueCase{"a_player_that_never_tells_holds_the_queue_for_the_margin_only",
                  {ask(0, H, voiceSlotBit(0)), ask(1000, H, voiceSlotBit(4))},
                  {{0, {{H, voiceSlotBit(0)}}}, {5570, {{H, voiceSlotBit(4)}}}},
                  0,
                  0,
                  Ends::NeverTold,
                  2},
        QueueCase{"switched_off_from_the_start",
                  {{0, Step::SwitchOff}, ask(10, H, voiceSlotBit(0)), ask(20, B, voiceSlotBit(0))},
                  {},
                  0,
                  2},
        QueueCase{"slots_the_board_lacks_are_no_announcement",
                  {ask(0, B, voiceSlotBit(7)), ask(10, H, 0), ask(20, B, voiceSlotBit(8) | voiceSlotBit(2))},
                  {{20, {{B, voiceSlotBit(2)}}}}}),
    [](const testing::TestParamInfo<QueueCase>& info) { return info.param.what; });

// One board's slots turn Ready together, the other board's boss `second` later, while the first
// announcement plays or before it is handed over. However long the first is, the boss is heard: with the
// first when both came in one turn, else in the next announcement, which starts 0.3 s after the first has
// played out (or at its own Ready, when that is later), never dropped for having waited.
class VoiceSecondBoardTest : public testing::TestWithParam<std::tuple<std::int64_t, int>>
{
};

TEST_P(VoiceSecondBoardTest, EveryReadyIsHeard)
{
    const auto [second, firstNames] = GetParam();
    vek::VoiceCache cache;
    fillCache(cache);
    RecordingAlarmPlayer player;
    FakeVoiceClock clock;
    vek::VoiceAnnouncer announcer(player, cache, clock);
    const vek::VoiceSlotMask first = voiceSlotBit(firstNames) - 1; // 혈풍사막's slots 1 .. firstNames
    const vek::VoiceSlotMask boss = voiceSlotBit(5);               // 부유도's sixth slot
    const QueueRun run =
        runQueue(announcer, player, clock, {ask(0, H, first), ask(second, B, boss)}, Ends::Late, 30000);

    const std::vector<RecordingAlarmPlayer::Call> calls = player.calls();
    std::vector<std::vector<vek::VoiceBoardSlots>> expected;
    if (second == 0)
        expected = {{{H, first}, {B, boss}}};
    else
        expected = {{{H, first}}, {{B, boss}}};
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(phraseOf(expected[i]));
        ASSERT_TRUE(calls[i].speech);
        EXPECT_EQ(calls[i].speech->samples, cache.utterance(expected[i])->samples);
    }
    if (calls.size() == 2) {
        // No sooner than its own Ready, and waiting for nothing but the first and the pause after it.
        EXPECT_EQ(run.startedAt[1],
                  std::max<std::int64_t>(second, run.endsAt[0] + vek::VoiceAnnouncer::kPause.count()));
    }
    const vek::VoiceAnnouncer::Counts counts = announcer.counts();
    EXPECT_EQ(counts.spoken + counts.joined, 2);
    EXPECT_EQ(announcer.waiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, VoiceSecondBoardTest,
                         testing::Combine(testing::Values(0, 1000, 2000, 4000), testing::Values(1, 6, 9)),
                         [](const auto& info) {
                             return "Boss" + std::to_string(std::get<0>(info.param) / 1000) + "sAfter" +
                                    std::to_string(std::get<1>(info.param)) + "Names";
                         });

TEST(VoiceAnnouncerTest, TheBoardsAlarmKindLeads)
{
    vek::VoiceCache cache;
    fillCache(cache);
    RecordingAlarmPlayer player;
    FakeVoiceClock clock;
    vek::VoiceAnnouncer announcer(player, cache, clock);
    const int kinds[] = {0, 13, -1, 14};
    std::int64_t t = 0;
    for (int kind : kinds) {
        clock.set(t += 10000);
        announcer.announce(B, voiceSlotBit(1), kind);
        announcer.pump();
        player.end(player.calls().size() - 1);
    }
    std::vector<int> waves;
    for (const auto& call : player.calls())
        waves.push_back(call.waveId);
    EXPECT_EQ(waves, (std::vector<int>{159, 172, 157, 157}));
}

// Before the worker has rendered the names (or with no speech engine), the alarm still sounds: the
// plain wave whole, taking its turn until the player tells it has played out. Both boards waiting then
// take a turn each, so that the second board's Ready is heard too, in speech once there is some.
TEST(VoiceAnnouncerTest, WithoutSpeechThePlainAlarmPlaysInItsTurn)
{
    vek::VoiceCache cache;
    RecordingAlarmPlayer player;
    FakeVoiceClock clock;
    vek::VoiceAnnouncer announcer(player, cache, clock);
    announcer.announce(H, voiceSlotBit(0), kBeam);
    announcer.announce(B, voiceSlotBit(1), 13);
    // "Beam" is 3.671 s: its end is waited for until the margin after that at most.
    EXPECT_EQ(announcer.pump(), vek::VoiceClock::TimePoint(3671ms + vek::VoiceAnnouncer::kEndMargin));
    fillCache(cache); // rendered meanwhile
    clock.set(4000);
    announcer.pump();
    EXPECT_EQ(player.calls().size(), 1u) << "its length is over, but the player has not told its end";
    ASSERT_TRUE(player.end(0));
    // Handed over at once, to start when the pause after the end is over.
    EXPECT_EQ(announcer.pump(), std::nullopt);
    const auto calls = player.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(msOf(calls[1].notBefore), 4300);
    EXPECT_FALSE(calls[0].spoken);
    EXPECT_EQ(calls[0].waveId, 160);
    EXPECT_TRUE(calls[1].spoken);
    EXPECT_EQ(calls[1].waveId, 172);
    ASSERT_TRUE(calls[1].speech);
    EXPECT_EQ(calls[1].speech->samples, cache.utterance(B, voiceSlotBit(1))->samples);
    EXPECT_EQ(player.waves(), std::vector<int>{160});
    EXPECT_EQ(announcer.counts().plain, 1);
    EXPECT_EQ(announcer.counts().spoken, 1);
    EXPECT_EQ(announcer.counts().joined, 0);
}

// A player with an output of its own: each sound is heard for `heardFor` from when it starts (the call,
// or the moment it was asked to start), whatever length the player reports (`reported`, when not zero),
// and its end is told then, from the output's thread; a call while one is heard cuts that one off.
// Every sound is noted with the real time it started, the length reported, and when its end was told.
class OutputPlayer : public RecordingAlarmPlayer
{
public:
    using Clock = std::chrono::steady_clock;
    struct Sound
    {
        Clock::time_point at;
        std::chrono::milliseconds length;
        std::optional<Clock::time_point> playedOutAt;
    };

    OutputPlayer(std::chrono::milliseconds heardFor, std::chrono::milliseconds reported)
        : m_heardFor(heardFor), m_reported(reported), m_output([this] { output(); })
    {
    }
    ~OutputPlayer() override
    {
        {
            const std::lock_guard lock(m_outputMutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_output.join();
    }

    std::chrono::milliseconds playSpoken(int waveId, std::chrono::milliseconds attention,
                                         std::shared_ptr<const vek::PcmWave> speech,
                                         vek::SoundEndListener onEnd, Clock::time_point notBefore) override
    {
        const auto at = std::max(Clock::now(), notBefore);
        const auto length = RecordingAlarmPlayer::playSpoken(waveId, attention, std::move(speech),
                                                             std::move(onEnd), notBefore);
        {
            const std::lock_guard lock(m_outputMutex);
            m_sounds.push_back({at, length, std::nullopt});
        }
        m_wake.notify_all();
        return m_reported.count() > 0 ? m_reported : length;
    }

    std::vector<Sound> sounds() const
    {
        const std::lock_guard lock(m_outputMutex);
        return m_sounds;
    }

private:
    void output()
    {
        std::unique_lock lock(m_outputMutex);
        for (std::size_t heard = 0;; ++heard) {
            m_wake.wait(lock, [&] { return m_stopping || heard < m_sounds.size(); });
            if (m_stopping)
                return;
            const bool cut = m_wake.wait_until(lock, m_sounds[heard].at + m_heardFor,
                                               [&] { return m_stopping || heard + 1 < m_sounds.size(); });
            if (m_stopping)
                return;
            if (!cut)
                m_sounds[heard].playedOutAt = Clock::now(); // before it is told: the told end is no earlier
            lock.unlock();
            end(heard, cut ? vek::SoundEnd::CutOff : vek::SoundEnd::PlayedOut);
            lock.lock();
        }
    }

    const std::chrono::milliseconds m_heardFor;
    const std::chrono::milliseconds m_reported;
    mutable std::mutex m_outputMutex;
    std::condition_variable m_wake;
    std::vector<Sound> m_sounds;
    bool m_stopping = false;
    std::thread m_output;
};

// On its own thread, with the boards' loops announcing from theirs: every announcement is played, one
// after another, none before the one before it has been heard to its end and the pause has passed.
TEST(VoiceAnnouncerThreadTest, AnnouncementsFromManyThreadsNeverOverlap)
{
    vek::VoiceCache cache;
    fillCache(cache, 0.02, 0.02);
    // Each announcement reports about 0.7 s and is heard for 0.9 s, as an output that starts late.
    OutputPlayer player(900ms, 0ms);
    vek::VoiceAnnouncer announcer(player, cache);
    ASSERT_TRUE(announcer.start());
    std::vector<std::thread> boards;
    for (int b = 0; b < 3; ++b)
        boards.emplace_back([&announcer, b] {
            for (int i = 0; i < 3; ++i) {
                announcer.announce(b % 2 ? B : H, voiceSlotBit(i), -1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * b));
            }
        });
    for (std::thread& board : boards)
        board.join();
    // Nine sets: each is played, or folded into another that is.
    const auto accounted = [&announcer] {
        const vek::VoiceAnnouncer::Counts counts = announcer.counts();
        return counts.spoken + counts.joined;
    };
    for (int i = 0; i < 300 && (accounted() < 9 || announcer.waiting() > 0); ++i)
        std::this_thread::sleep_for(50ms);
    announcer.stop();
    const auto sounds = player.sounds();
    EXPECT_EQ(accounted(), 9);
    EXPECT_EQ(int(sounds.size()), announcer.counts().spoken);
    for (std::size_t i = 1; i < sounds.size(); ++i) {
        ASSERT_TRUE(sounds[i - 1].playedOutAt) << i - 1 << " was cut off";
        EXPECT_GE(sounds[i].at - *sounds[i - 1].playedOutAt, vek::VoiceAnnouncer::kPause) << i;
    }
}

// Long pieces, whose joining takes a while, in announcements that are heard far longer than the
// length the player reports: each next one starts once the one before has been heard to its end and
// the pause has passed, never sooner, and without waiting for the margin either.
TEST(VoiceAnnouncerThreadTest, ThePauseIsCountedFromTheEndTheOutputTold)
{
    vek::VoiceCache cache;
    fillCache(cache, 20.0, 20.0);
    OutputPlayer player(600ms, 50ms);
    vek::VoiceAnnouncer announcer(player, cache);
    ASSERT_TRUE(announcer.start());
    // Each asked once the one before is handed over, so that it waits alone and is not folded into it.
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const int i = int(slot);
        announcer.announce(H, voiceSlotBit(i) | voiceSlotBit(i + 3) | voiceSlotBit(i + 6), -1);
        for (int wait = 0; wait < 200 && player.sounds().size() <= slot; ++wait)
            std::this_thread::sleep_for(10ms);
    }
    for (int i = 0; i < 200 && player.sounds().size() < 3; ++i)
        std::this_thread::sleep_for(50ms);
    announcer.stop();
    const auto sounds = player.sounds();
    ASSERT_EQ(sounds.size(), 3u);
    for (std::size_t i = 1; i < sounds.size(); ++i) {
        ASSERT_TRUE(sounds[i - 1].playedOutAt) << i - 1 << " was cut off";
        const auto pause = sounds[i].at - *sounds[i - 1].playedOutAt;
        EXPECT_GE(pause, vek::VoiceAnnouncer::kPause) << i;
        // Waking and joining take a little; the margin for a player that never tells is seconds.
        EXPECT_LT(pause, vek::VoiceAnnouncer::kPause + 500ms) << i;
    }
    EXPECT_EQ(announcer.counts().untold, 0);
}

// The owner destroys the player right after the announcer: by then nothing more is played, also not
// what still waited, and an end the player tells later reaches nothing.
TEST(VoiceAnnouncerThreadTest, NothingIsPlayedOnceTheAnnouncerIsGone)
{
    vek::VoiceCache cache;
    fillCache(cache);
    RecordingAlarmPlayer player;
    {
        vek::VoiceAnnouncer announcer(player, cache);
        ASSERT_TRUE(announcer.start());
        announcer.announce(H, voiceSlotBit(0), kBeam);
        for (int i = 0; i < 100 && player.calls().empty(); ++i)
            std::this_thread::sleep_for(10ms);
        announcer.announce(H, voiceSlotBit(1), kBeam);
        EXPECT_EQ(announcer.waiting(), 1u);
    }
    EXPECT_TRUE(player.end(0));
    player.release();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.calls().size(), 1u);
    EXPECT_EQ(player.lateCalls(), 0);
}

} // namespace
