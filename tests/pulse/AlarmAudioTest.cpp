// The alarm player against a real (private) PulseAudio server with a null sink: what the program
// plays is recorded from the sink's monitor and measured by where it is loud.
#include "PulseServer.h"
#include "SinkMonitor.h"
#include "core/voice/VoiceAnnouncer.h"
#include "core/voice/VoiceCache.h"
#include "core/voice/VoicePcm.h"
#include "platform/pulse/PulseAlarmPlayer.h"
#include "widgets/EmbeddedWaves.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// About -30 dBFS: far above the null sink's silence, well below every wave's body.
constexpr double kThreshold = 0.03;
// Start-up jitter of the player's thread and of the recorder.
constexpr double kTolerance = 0.08;
// Where a stretch of a sound begins or ends in the recording, against the sound itself: the sink's and
// the recorder's resampling blur an edge by a millisecond or two.
constexpr double kEdge = 0.015;
// Quiet shorter than this lies inside one stretch of sound.
constexpr double kBridge = 0.05;
// How much longer than the pause the quiet between two announcements may be: the announcer's and the
// player's threads, woken on a busy machine, make the next stream while the sink plays on. Half a pause:
// a pause counted twice, or from anything but the end the server told (a sink's silence rendered
// ahead, seconds; the announcer's margin for a player that never tells, seconds), is far beyond it.
constexpr double kLateStart = 0.15;
// How much of a new stream's first sound a null sink that had rendered silence ahead drops: its own
// doing, whatever the player; the stream's end is whole.
constexpr double kOnsetLost = 0.12;

PulseServer* g_server = nullptr;

class ServerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_server = std::make_unique<PulseServer>();
        if (m_server->start())
            g_server = m_server.get();
        else
            std::fprintf(stderr, "no PulseAudio server: %s\n", m_server->error().c_str());
    }
    void TearDown() override
    {
        g_server = nullptr;
        m_server.reset();
    }

private:
    std::unique_ptr<PulseServer> m_server;
};

// A wave as the mono recording will hold it (stereo is mixed down by averaging), -1 to 1.
std::vector<double> monoOf(const vek::PcmWave& wave)
{
    const bool eightBit = wave.bitsPerSample == 8;
    const unsigned char* bytes = wave.samples.data();
    const std::size_t frames = wave.samples.size() / std::size_t(wave.bytesPerFrame());
    std::vector<double> mono(frames, 0.0);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < wave.channels; ++c) {
            const std::size_t i = f * std::size_t(wave.channels) + std::size_t(c);
            sum += eightBit ? (bytes[i] - 128) / 128.0
                            : std::int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0;
        }
        mono[f] = sum / wave.channels;
    }
    return mono;
}

std::vector<double> unitSamples(const std::vector<std::int16_t>& raw)
{
    std::vector<double> samples(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        samples[i] = raw[i] / 32768.0;
    return samples;
}

// The loud part of a wave as the mono recording will hold it.
SoundSpan waveSpan(int waveId)
{
    const std::map<int, vek::PcmWave> waves = vek::decodeEmbeddedWaves();
    const auto it = waves.find(waveId);
    if (it == waves.end())
        return {};
    return soundSpan(monoOf(it->second), it->second.sampleRate, kThreshold);
}

// The loud stretches of a sound, in seconds from its first sample: quiet shorter than `bridge` lies
// inside a stretch. A blip of a few samples alone is no stretch: every part of a sound here lasts a
// tenth of a second or more, and a null sink that takes back what it rendered ahead when a stream
// starts now and then leaves such a blip in its monitor.
std::vector<SoundSpan> loudStretches(const std::vector<double>& samples, int rate, double bridge)
{
    constexpr double kBlip = 0.002;
    std::vector<SoundSpan> stretches;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= kThreshold)
            continue;
        const double at = double(i) / rate;
        if (stretches.empty() || at - stretches.back().last > bridge)
            stretches.push_back({at, at});
        else
            stretches.back().last = at;
    }
    std::erase_if(stretches, [](const SoundSpan& stretch) { return stretch.length() < kBlip; });
    return stretches;
}

class AlarmAudio : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_server)
            GTEST_SKIP() << "no PulseAudio server could be started here";
        player = std::make_unique<vek::PulseAlarmPlayer>(vek::decodeEmbeddedWaves());
        ASSERT_TRUE(g_server->startRecording());
    }
    void TearDown() override { player.reset(); }

    // Stops recording after the given time and measures the loud part.
    SoundSpan recordedSpan(std::chrono::milliseconds wait)
    {
        std::this_thread::sleep_for(wait);
        return soundSpan(unitSamples(g_server->stopRecording()), PulseServer::kRecordRate, kThreshold);
    }

    // True once the program has no stream open, nor a connection, waiting up to two seconds (or as
    // told) for a busy machine.
    static bool streamsClosed(std::chrono::milliseconds within = 2s)
    {
        for (int i = 0; i < within / 50ms; ++i) {
            if (g_server->openStreams() == 0 && g_server->playerConnections() == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::unique_ptr<vek::PulseAlarmPlayer> player;
};

TEST_F(AlarmAudio, PlaysTheWholeWaveAndThenClosesItsStream)
{
    PlayAlarmSound(*player, 1); // "Beam", 3.67 s
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(g_server->openStreams(), 1);
    EXPECT_EQ(g_server->playerConnections(), 1);
    const SoundSpan heard = recordedSpan(3500ms);
    const SoundSpan wave = waveSpan(160);
    ASSERT_GT(wave.length(), 3.0);
    EXPECT_NEAR(heard.length(), wave.length(), kTolerance);
    // The overlay idles for hours between alarms: no stream may stay open.
    EXPECT_TRUE(streamsClosed());
}

TEST_F(AlarmAudio, ANewCallCutsOffTheSoundStillPlaying)
{
    PlayAlarmSound(*player, 13); // "Space", 2.02 s
    std::this_thread::sleep_for(100ms);
    PlayAlarmSound(*player, 10); // "Restart", 0.57 s
    const SoundSpan heard = recordedSpan(2500ms);
    // About 100 ms of the first, then the whole second; had the first gone on, 2 s of sound.
    EXPECT_NEAR(heard.length(), 0.1 + waveSpan(169).last, kTolerance);
    EXPECT_TRUE(streamsClosed());
}

TEST_F(AlarmAudio, TheSameSoundAgainStartsOver)
{
    const auto firstCall = std::chrono::steady_clock::now();
    PlayAlarmSound(*player, 13);
    std::this_thread::sleep_for(1000ms);
    // The time between the calls as it was, not as asked: a busy machine oversleeps.
    const double between =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCall).count();
    PlayAlarmSound(*player, 13);
    const SoundSpan heard = recordedSpan(3500ms);
    const double tail = waveSpan(172).last;
    // About a second of the first, then the whole second. Had the second call been dropped as the sound
    // already playing, the wave would be heard once (2 s); had it waited for the first to end, twice
    // (4 s); had the first played on beneath it, as long as that. The first's start, which connects
    // afresh, may be late on a busy machine, which only shortens what is heard of it.
    EXPECT_GT(heard.length(), tail + 0.5) << "the second call starts the sound over";
    EXPECT_LT(heard.length(), between + tail + kTolerance) << "nothing of the first plays on";
}

// Two boards and the preview may call in quick succession from different threads: every sound
// cuts off the one before, the last is heard to its end and nothing after it, and when it has
// ended no stream remains.
TEST_F(AlarmAudio, RapidCallsFromSeveralThreadsLeaveNoStreamOpen)
{
    SinkMonitor monitor(*g_server, 10);
    ASSERT_TRUE(monitor.waitListening(5s));
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([this, t] {
            for (int i = 0; i < 15; ++i) {
                PlayAlarmSound(*player, (i * 3 + t) % 16 - 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * t));
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    const auto lastCall = SinkMonitor::Clock::now();
    PlayAlarmSound(*player, 0); // "Anvil", 0.32 s, last
    std::this_thread::sleep_for(1500ms);
    const auto lastLoud = monitor.lastLoud();
    ASSERT_TRUE(lastLoud);
    // Had an earlier, longer sound gone on ("Jing" is 5 s long), the sink would still be loud.
    const double end = std::chrono::duration<double>(*lastLoud - lastCall).count();
    EXPECT_NEAR(end, waveSpan(159).last, kTolerance);
    EXPECT_TRUE(streamsClosed());
}

// What stands in for speech here: a 300 Hz tone at half scale, loud from end to end; 1.2 s unless
// told otherwise.
std::shared_ptr<const vek::PcmWave> speechTone(double seconds = 1.2)
{
    auto speech = std::make_shared<vek::PcmWave>();
    speech->channels = 1;
    speech->sampleRate = vek::kVoiceRate;
    speech->bitsPerSample = 16;
    for (int i = 0; i < int(vek::kVoiceRate * seconds); ++i) {
        const auto value =
            std::int16_t(std::lround(16000 * std::sin(2 * 3.14159265 * 300 * i / vek::kVoiceRate)));
        speech->samples.push_back(static_cast<unsigned char>(value & 0xff));
        speech->samples.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
    }
    return speech;
}

// Whether every 20 ms of the recording between two moments (seconds) is loud, or every one quiet.
bool loudThroughout(const std::vector<std::int16_t>& raw, double from, double to, bool loud)
{
    const int window = PulseServer::kRecordRate / 50;
    for (auto at = std::size_t(from * PulseServer::kRecordRate);
         at + std::size_t(window) <= std::size_t(to * PulseServer::kRecordRate); at += std::size_t(window)) {
        if (at + std::size_t(window) > raw.size())
            return false;
        bool any = false;
        for (int i = 0; i < window; ++i)
            any = any || std::abs(raw[at + std::size_t(i)] / 32768.0) > kThreshold;
        if (any != loud)
            return false;
    }
    return true;
}

// A spoken alarm on the one sound route: the attention wave's first half second ("Beam" is 3.67 s
// long), a pause, then the speech, heard whole; the length the player reports is the length heard.
TEST_F(AlarmAudio, SpeechIsHeardAfterABriefAttentionSound)
{
    const auto length = player->playSpoken(160, 500ms, speechTone(), {}, {});
    std::this_thread::sleep_for(2500ms);
    const std::vector<std::int16_t> raw = g_server->stopRecording();
    const SoundSpan heard = soundSpan(unitSamples(raw), PulseServer::kRecordRate, kThreshold);
    ASSERT_GE(heard.first, 0) << "nothing was heard";
    // Where the sound began: the wave may open more quietly than the threshold.
    const double start = heard.first - waveSpan(160).first;
    EXPECT_NEAR(heard.last - start, std::chrono::duration<double>(length).count(), kTolerance);
    EXPECT_NEAR(heard.last - start, 0.5 + 0.15 + 1.2, kTolerance);
    // The pause between the attention sound and the speech is silent, the speech loud to its end.
    EXPECT_TRUE(loudThroughout(raw, start + 0.52, start + 0.63, false));
    EXPECT_TRUE(loudThroughout(raw, start + 0.68, heard.last - 0.03, true));
    EXPECT_TRUE(streamsClosed());
}

// One sound at a time, whichever kind: a wave cuts off a spoken alarm and a spoken alarm a wave.
TEST_F(AlarmAudio, SpokenAlarmsAndWavesCutEachOtherOff)
{
    player->playSpoken(160, 500ms, speechTone(), {}, {});
    std::this_thread::sleep_for(1000ms);
    PlayAlarmSound(*player, 0); // "Anvil", 0.32 s
    std::this_thread::sleep_for(1000ms);
    PlayAlarmSound(*player, 13); // "Space", 2.02 s
    std::this_thread::sleep_for(200ms);
    const auto spoken = player->playSpoken(-1, 500ms, speechTone(), {}, {}); // the click, then the speech
    const SoundSpan heard = recordedSpan(2500ms);
    // From the first sound's start: 1 s of it, then Anvil, silence, 0.2 s of Space, then the second
    // spoken alarm to its end; had any gone on, the sink would be loud for longer.
    EXPECT_NEAR(heard.length(), 1.0 + 1.0 + 0.2 + std::chrono::duration<double>(spoken).count(),
                2 * kTolerance);
    EXPECT_TRUE(streamsClosed());
}

// The sink the announcements are heard on: kept prompt (as a sound card is), or left to render seconds
// of silence ahead whenever nothing plays (a null sink recorded at a high latency), so that a stream
// is heard seconds after it was made.
struct SinkCase
{
    const char* what;
    bool prompt;
};

class QueuedAnnouncements : public AlarmAudio, public testing::WithParamInterface<SinkCase>
{
protected:
    void SetUp() override
    {
        AlarmAudio::SetUp();
        if (IsSkipped() || GetParam().prompt)
            return;
        g_server->stopRecording();
        g_server->stopKeepAlive();
        ASSERT_TRUE(g_server->startRecording(2000));
    }
    void TearDown() override
    {
        AlarmAudio::TearDown();
        if (g_server && !GetParam().prompt) {
            g_server->stopRecording();
            EXPECT_TRUE(g_server->startKeepAlive());
        }
    }
};

// Two announcements asked for one right after the other, through the announcer as the overlay has it: the
// first is heard to its end, the second starts the pause after it and is heard to its end too. Every stretch
// of each is where the sound itself has it, and the pause is measured in the recording's own samples, which a
// busy machine does not stretch.
TEST_P(QueuedAnnouncements, AreEachHeardWholeThePauseApart)
{
    vek::VoiceCache cache;
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        cache.setSynthesised(piece, speechTone(piece == vek::kSuffixPiece ? 0.5 : 1.0));
    constexpr auto board = vek::VoiceBoard::Hyulpoong;
    {
        vek::VoiceAnnouncer announcer(*player, cache);
        ASSERT_TRUE(announcer.start());
        announcer.announce(board, vek::voiceSlotBit(0), 0); // led by "Anvil", loud from its first sample
        // The second once the first is handed over, so that it waits alone rather than joining it.
        for (int i = 0; i < 300 && announcer.counts().spoken < 1; ++i)
            std::this_thread::sleep_for(5ms);
        announcer.announce(board, vek::voiceSlotBit(1), 0);
        for (int i = 0; i < 300 && announcer.counts().spoken < 2; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(announcer.counts().spoken, 2);
    }
    // The second has played out once its stream is gone; then what the recorder still holds.
    EXPECT_TRUE(streamsClosed(8s));
    std::this_thread::sleep_for(GetParam().prompt ? 200ms : 2500ms);
    const std::vector<double> recorded = unitSamples(g_server->stopRecording());

    // What one announcement is: the attention sound, the name, the ending (both have one name).
    const vek::PcmWave sound =
        vek::spokenSound(&vek::decodeEmbeddedWaves().at(159), vek::VoiceAnnouncer::kAttention,
                         *cache.utterance(board, vek::voiceSlotBit(0)));
    const std::vector<SoundSpan> parts = loudStretches(monoOf(sound), vek::kVoiceRate, kBridge);
    ASSERT_EQ(parts.size(), 3u);
    const double length = double(sound.samples.size() / 2) / vek::kVoiceRate;

    const std::vector<SoundSpan> heard = loudStretches(recorded, PulseServer::kRecordRate, kBridge);
    ASSERT_EQ(heard.size(), 2 * parts.size()) << "each announcement whole, and nothing else:" << [&heard] {
        std::string text;
        for (const SoundSpan& span : heard)
            text += " " + std::to_string(span.first) + "-" + std::to_string(span.last);
        return text;
    }();
    // Where each sound began, placed by its end: a sink that rendered ahead drops a little of a new
    // stream's first sound, never of its last.
    double start[2];
    for (std::size_t k = 0; k < 2; ++k) {
        const SoundSpan* got = &heard[k * parts.size()];
        start[k] = got[parts.size() - 1].last - parts.back().last;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "announcement " << k << ", part " << j);
            EXPECT_NEAR(got[j].last - start[k], parts[j].last, kEdge);
            if (j == 0) {
                EXPECT_GE(got[j].first - start[k], parts[j].first - kEdge);
                EXPECT_LE(got[j].first - start[k], parts[j].first + (GetParam().prompt ? kEdge : kOnsetLost));
            } else {
                EXPECT_NEAR(got[j].first - start[k], parts[j].first, kEdge);
            }
        }
    }
    const double pause = start[1] - (start[0] + length);
    std::printf(
        "announcements of %.3f s, heard from %.3f and %.3f s on to their ends, the second %.3f s after "
        "the first\n",
        length, heard[0].first - start[0], heard[parts.size()].first - start[1], pause);
    const double wanted = std::chrono::duration<double>(vek::VoiceAnnouncer::kPause).count();
    EXPECT_GE(pause, wanted - kEdge);
    EXPECT_LT(pause, wanted + kLateStart);
}

INSTANTIATE_TEST_SUITE_P(Sinks, QueuedAnnouncements,
                         testing::Values(SinkCase{"prompt", true}, SinkCase{"rendering_ahead", false}),
                         [](const testing::TestParamInfo<SinkCase>& info) {
                             return std::string(info.param.what);
                         });

// 혈풍사막's six slots turn Ready together and a 부유도 boss a second later, while the six are being said
// (over eight seconds here): the boss is not dropped for its wait but heard, whole, the pause after them.
TEST_F(AlarmAudio, ABossReadyWhileTheDesertsSixAreSaidIsHeardAfterThem)
{
    vek::VoiceCache cache;
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        cache.setSynthesised(piece, speechTone(piece == vek::kSuffixPiece ? 0.5 : 1.0));
    const vek::VoiceSlotMask six = vek::voiceSlotBit(6) - 1;
    const vek::VoiceSlotMask boss = vek::voiceSlotBit(5);
    {
        vek::VoiceAnnouncer announcer(*player, cache);
        ASSERT_TRUE(announcer.start());
        announcer.announce(vek::VoiceBoard::Hyulpoong, six, 0);
        for (int i = 0; i < 300 && announcer.counts().spoken < 1; ++i)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(1s);
        announcer.announce(vek::VoiceBoard::Buyodo, boss, 0);
        for (int i = 0; i < 400 && announcer.counts().spoken < 2; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(announcer.counts().spoken, 2);
        EXPECT_EQ(announcer.counts().joined, 0);
    }
    EXPECT_TRUE(streamsClosed(8s));
    std::this_thread::sleep_for(200ms);
    const std::vector<double> recorded = unitSamples(g_server->stopRecording());

    const auto& waves = vek::decodeEmbeddedWaves();
    const vek::PcmWave first = vek::spokenSound(&waves.at(159), vek::VoiceAnnouncer::kAttention,
                                                *cache.utterance(vek::VoiceBoard::Hyulpoong, six));
    const vek::PcmWave second = vek::spokenSound(&waves.at(159), vek::VoiceAnnouncer::kAttention,
                                                 *cache.utterance(vek::VoiceBoard::Buyodo, boss));
    const std::vector<SoundSpan> firstParts = loudStretches(monoOf(first), vek::kVoiceRate, kBridge);
    const std::vector<SoundSpan> secondParts = loudStretches(monoOf(second), vek::kVoiceRate, kBridge);
    ASSERT_EQ(firstParts.size(), 8u); // the attention sound, six names, the ending
    ASSERT_EQ(secondParts.size(), 3u);
    const std::vector<SoundSpan> heard = loudStretches(recorded, PulseServer::kRecordRate, kBridge);
    ASSERT_EQ(heard.size(), firstParts.size() + secondParts.size());
    // Each placed by its last stretch's end, as a sink drops nothing of a sound's end.
    const double firstStart = heard[firstParts.size() - 1].last - firstParts.back().last;
    const double secondStart = heard.back().last - secondParts.back().last;
    const double firstLength = double(first.samples.size() / 2) / vek::kVoiceRate;
    const double pause = secondStart - (firstStart + firstLength);
    std::printf("the six heard for %.3f s, the boss %.3f s after they ended, %.3f s after its Ready\n",
                firstLength, pause, secondStart - firstStart - 1.0);
    const double wanted = std::chrono::duration<double>(vek::VoiceAnnouncer::kPause).count();
    EXPECT_GE(pause, wanted - kEdge);
    EXPECT_LT(pause, wanted + kLateStart);
    EXPECT_NEAR(heard[firstParts.size()].first - secondStart, secondParts[0].first, kEdge);
}

TEST_F(AlarmAudio, FallbackClickIsHeard)
{
    PlayAlarmSound(*player, -1);
    const SoundSpan heard = recordedSpan(600ms);
    EXPECT_GT(heard.length(), 0.0);
    EXPECT_LT(heard.length(), 0.1);
}

// From the call to its sound at the sink, connection to the server included (every call here
// follows a silence, so each connects afresh). The recorder's own latency counts against us.
TEST_F(AlarmAudio, SoundReachesTheSinkWithin50Milliseconds)
{
    SinkMonitor monitor(*g_server, 5);
    ASSERT_TRUE(monitor.waitListening(5s));
    std::this_thread::sleep_for(300ms);
    std::vector<double> delays;
    for (int run = 0; run < 12; ++run) {
        const auto start = SinkMonitor::Clock::now();
        PlayAlarmSound(*player, 0); // "Anvil": loud from its first milliseconds, 0.32 s long
        const auto loud = monitor.firstLoudAfter(start, 2s);
        ASSERT_TRUE(loud) << "run " << run << " was not heard";
        delays.push_back(std::chrono::duration<double, std::milli>(*loud - start).count());
        std::this_thread::sleep_for(600ms); // played out, connection closed, monitor silent again
    }
    std::sort(delays.begin(), delays.end());
    std::printf("call to sound at the sink: min %.1f  median %.1f  max %.1f ms\n", delays.front(),
                delays[delays.size() / 2], delays.back());
    // The median, as this machine is shared, and at most one slow run: one may meet a busy moment, a
    // slow path the player takes again and again would be met by more (every call here takes the same
    // path). How the delays spread on a quiet machine is the benchmark's (alarm_latency_bench).
    EXPECT_LT(delays[delays.size() / 2], 50.0);
    EXPECT_LT(delays[delays.size() - 2], 250.0);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ServerEnvironment);
    return RUN_ALL_TESTS();
}
