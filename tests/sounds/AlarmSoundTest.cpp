#include "settings/AlarmSound.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <mutex>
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
}

// Records what PlayAlarmSound hands to the platform.
class RecordingPlayer : public vek::AlarmPlayer
{
public:
    void playWave(int waveId) override
    {
        std::lock_guard lock(m_mutex);
        m_waves.push_back(waveId);
    }
    std::vector<int> waves()
    {
        std::lock_guard lock(m_mutex);
        return m_waves;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_waves;
};

class PlayAlarmSoundTest : public testing::Test
{
protected:
    void TearDown() override { vek::installAlarmPlayer(nullptr); }
    RecordingPlayer player;
};

TEST_F(PlayAlarmSoundTest, PlaysTheKindsWaveOnTheInstalledPlayer)
{
    PlayAlarmSound(3); // nothing installed yet: dropped quietly
    vek::installAlarmPlayer(&player);
    PlayAlarmSound(0);
    PlayAlarmSound(13);
    PlayAlarmSound(-1);
    PlayAlarmSound(14);
    vek::installAlarmPlayer(nullptr);
    PlayAlarmSound(2);
    EXPECT_EQ(player.waves(), (std::vector<int>{159, 172, 157, 157}));
}

// Boards call from their own threads while the settings page calls from the UI thread; the player
// may be swapped meanwhile. Once installAlarmPlayer returns, the old player must be unused.
class SlowPlayer : public vek::AlarmPlayer
{
public:
    void playWave(int) override
    {
        inside.fetch_add(1);
        std::this_thread::yield();
        calls.fetch_add(1);
        inside.fetch_sub(1);
    }
    std::atomic<int> inside{0};
    std::atomic<int> calls{0};
};

TEST_F(PlayAlarmSoundTest, CallsFromManyThreadsWhileThePlayerIsSwapped)
{
    SlowPlayer first;
    SlowPlayer second;
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&stop, t] {
            for (int i = 0; !stop.load(); ++i)
                PlayAlarmSound((i + t) % 16 - 1);
        });
    // At least 200 swaps, and on until the callers (which a busy machine may start late) have reached
    // a player; a few seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0;
         round < 200 || (first.calls.load() + second.calls.load() == 0 && std::chrono::steady_clock::now() < deadline);
         ++round) {
        vek::installAlarmPlayer(&first);
        std::this_thread::yield();
        vek::installAlarmPlayer(&second);
        EXPECT_EQ(first.inside.load(), 0);
        std::this_thread::yield();
        vek::installAlarmPlayer(nullptr);
        EXPECT_EQ(second.inside.load(), 0);
    }
    stop = true;
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_GT(first.calls.load() + second.calls.load(), 0);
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
