#include "core/sounds/AlarmSound.h"

#include "core/sounds/PcmWave.h"
#include "tests/sounds/RecordingAlarmPlayer.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KindCase
{
    int kind;
    int wave;
};

class AlarmWaveFor : public testing::TestWithParam<KindCase>
{
};

TEST_P(AlarmWaveFor, MapsKindToWave)
{
    EXPECT_EQ(vek::alarmWaveFor(GetParam().kind), GetParam().wave);
}

// Back from the wave: a kind of the list gets itself, every other kind the fallback, which names none.
TEST_P(AlarmWaveFor, TheWaveNamesItsKindOnlyForAKindOfTheList)
{
    const int kind = GetParam().kind;
    const bool listed = kind >= 0 && kind < vek::kAlarmSoundCount;
    EXPECT_EQ(vek::alarmKindOfWave(GetParam().wave), listed ? std::optional<int>(kind) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AlarmWaveFor,
                         testing::Values(KindCase{0, 159}, KindCase{1, 160}, KindCase{4, 163},
                                         KindCase{5, 164}, KindCase{12, 171}, KindCase{13, 172},
                                         KindCase{14, 157}, KindCase{-1, 157}, KindCase{100, 157},
                                         KindCase{INT_MIN, 157}, KindCase{INT_MAX, 157}));

TEST(AlarmSoundNames, AreTheListInOrder)
{
    const std::vector<std::string> expected = {"Anvil",    "Beam",     "Bell",  "Bighit", "C&C",
                                               "Incoming", "Dissonnt", "Jing",  "Mario",  "Quest",
                                               "Restart",  "Samuri",   "Sheep", "Space"};
    ASSERT_EQ(vek::kAlarmSoundNames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(vek::kAlarmSoundNames[i], expected[i]) << "kind " << i;
}

TEST(WaveFormats, CoverEveryPlayableWaveOnce)
{
    for (int kind = -1; kind < vek::kAlarmSoundCount; ++kind) {
        const vek::WaveFormat* format = vek::waveFormatOf(vek::alarmWaveFor(kind));
        ASSERT_NE(format, nullptr) << "kind " << kind;
        EXPECT_EQ(format->waveId, vek::alarmWaveFor(kind));
    }
    EXPECT_EQ(vek::waveFormatOf(158), nullptr);
    EXPECT_EQ(vek::waveFormatOf(173), nullptr);
    EXPECT_EQ(vek::alarmKindOfWave(158), std::nullopt);
    EXPECT_EQ(vek::alarmKindOfWave(173), std::nullopt);
}

using vek::test::RecordingAlarmPlayer;

TEST(PlayAlarmSoundTest, PlaysTheKindsWaveOnTheGivenPlayerOnly)
{
    RecordingAlarmPlayer player;
    RecordingAlarmPlayer other;
    PlayAlarmSound(player, 0);
    PlayAlarmSound(player, 13);
    PlayAlarmSound(other, 2);
    PlayAlarmSound(player, -1);
    PlayAlarmSound(player, 14);
    EXPECT_EQ(player.waves(), (std::vector<int>{159, 172, 157, 157}));
    EXPECT_EQ(other.waves(), std::vector<int>{161});
}

// A player that cannot speak (one that plays waves only) sounds the attention wave whole for a spoken
// alarm, and says how long that is, as shipped; it cannot tell when the sound ends, and never does.
TEST(PlayAlarmSoundTest, APlayerThatCannotSpeakPlaysTheWaveWhole)
{
    struct WavesOnly final : vek::AlarmPlayer
    {
        std::vector<int> waves;
        void playWave(int waveId) override { waves.push_back(waveId); }
    } player;
    const auto speech = std::make_shared<const vek::PcmWave>();
    int told = 0;
    const vek::SoundEndListener onEnd = [&told](vek::SoundEnd) { ++told; };
    using std::chrono::milliseconds;
    EXPECT_EQ(player.playSpoken(160, milliseconds(500), speech, onEnd, {}),
              milliseconds(3671)); // 40380 B at 11 kHz
    EXPECT_EQ(player.playSpoken(157, milliseconds(500), speech, onEnd, {}),
              milliseconds(59)); // 16-bit stereo
    EXPECT_EQ(player.playSpoken(999, milliseconds(500), nullptr, onEnd, {}), milliseconds(0));
    EXPECT_EQ(player.waves, (std::vector<int>{160, 157, 999}));
    EXPECT_EQ(told, 0);
}

// Boards call from their own threads while the settings page calls from the UI thread, all on the one
// player: every call reaches it with its kind's wave, none is lost or altered.
TEST(PlayAlarmSoundTest, CallsFromManyThreadsAllReachThePlayer)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    RecordingAlarmPlayer player;
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&player, t] {
            for (int i = 0; i < kCalls; ++i)
                PlayAlarmSound(player, (i + t) % 16 - 1);
        });
    for (std::thread& caller : callers)
        caller.join();
    std::vector<int> counted(200, 0);
    for (int wave : player.waves())
        ++counted.at(std::size_t(wave));
    std::vector<int> expected(200, 0);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kCalls; ++i)
            ++expected[std::size_t(vek::alarmWaveFor((i + t) % 16 - 1))];
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(expected[157], kThreads * kCalls * 2 / 16);
}

// A minimal valid header, then variations that must be refused without reading past the end.
std::vector<unsigned char> riff(int channels, int rate, int bits, std::uint32_t dataBytes,
                                std::size_t actualData)
{
    auto put32 = [](std::vector<unsigned char>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back((x >> (8 * i)) & 0xff);
    };
    auto put16 = [](std::vector<unsigned char>& v, std::uint16_t x) {
        v.push_back(x & 0xff);
        v.push_back(x >> 8);
    };
    std::vector<unsigned char> v = {'R', 'I', 'F', 'F'};
    put32(v, std::uint32_t(36 + actualData));
    for (char c : std::string("WAVEfmt "))
        v.push_back(c);
    put32(v, 16);
    put16(v, 1);
    put16(v, std::uint16_t(channels));
    put32(v, std::uint32_t(rate));
    put32(v, std::uint32_t(rate * channels * bits / 8));
    put16(v, std::uint16_t(channels * bits / 8));
    put16(v, std::uint16_t(bits));
    for (char c : std::string("data"))
        v.push_back(c);
    put32(v, dataBytes);
    v.resize(v.size() + actualData, 0x80);
    return v;
}

TEST(ParseWave, ReadsFormatAndDataPlace)
{
    const auto bytes = riff(2, 22050, 16, 8, 8);
    const auto wave = vek::parseWave(bytes.data(), bytes.size());
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->sampleRate, 22050);
    EXPECT_EQ(wave->bitsPerSample, 16);
    EXPECT_EQ(wave->dataOffset, 44u);
    EXPECT_EQ(wave->dataBytes, 8u);
}

TEST(ParseWave, RefusesBrokenOrForeignData)
{
    auto tooLong = riff(1, 11025, 8, 1000, 10); // data chunk claims more than the file holds
    EXPECT_FALSE(vek::parseWave(tooLong.data(), tooLong.size()));
    auto huge = riff(1, 11025, 8, 0xffffffffu, 10);
    EXPECT_FALSE(vek::parseWave(huge.data(), huge.size()));
    auto cut = riff(1, 11025, 8, 10, 10);
    EXPECT_FALSE(vek::parseWave(cut.data(), 30)); // header cut off inside the fmt chunk
    auto bits = riff(1, 11025, 24, 12, 12);
    EXPECT_FALSE(vek::parseWave(bits.data(), bits.size()));
    auto compressed = riff(1, 11025, 8, 10, 10);
    compressed[20] = 2; // not PCM
    EXPECT_FALSE(vek::parseWave(compressed.data(), compressed.size()));
    auto notRiff = riff(1, 11025, 8, 10, 10);
    notRiff[0] = 'X';
    EXPECT_FALSE(vek::parseWave(notRiff.data(), notRiff.size()));
    EXPECT_FALSE(vek::parseWave(nullptr, 0));
    EXPECT_FALSE(vek::parseWave(notRiff.data(), 4));
}

} // namespace
