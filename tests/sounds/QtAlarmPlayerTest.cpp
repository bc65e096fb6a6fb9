// The Qt player with no sound server at all: it decodes every wave, never keeps its caller waiting,
// and says once on standard error that alarms stay silent.
#include "settings/QtAlarmPlayer.h"

#include "app/Resources.h"

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_emptyDir;

TEST(QtAlarmPlayer, DecodesEveryEmbeddedWaveInItsFormat)
{
    vek::QtAlarmPlayer player;
    EXPECT_EQ(player.decodedWaveCount(), vek::kWaveCount);
    for (const vek::WaveFormat& row : vek::kWaveFormats) {
        QFile file(vek::wavePath(row.waveId));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << row.waveId;
        const vek::PcmWave wave = vek::decodePcmWave(file.readAll());
        ASSERT_TRUE(wave.format.isValid()) << row.waveId;
        EXPECT_EQ(wave.format.channelCount(), row.channels);
        EXPECT_EQ(wave.format.sampleRate(), row.sampleRate);
        EXPECT_EQ(wave.format.bytesPerSample() * 8, row.bitsPerSample);
        const int frame = row.channels * row.bitsPerSample / 8;
        EXPECT_EQ(wave.samples.size(), row.dataBytes / frame * frame) << row.waveId;
    }
}

TEST(QtAlarmPlayer, DecodeRefusesWhatIsNotAWave)
{
    EXPECT_FALSE(vek::decodePcmWave(QByteArray()).format.isValid());
    EXPECT_FALSE(vek::decodePcmWave(QByteArray("RIFF\x10\0\0\0WAVEdata", 16)).format.isValid());
}

// Runs body with standard error going to a file; returns what was written there.
template <typename Body> std::string captureStderr(Body body)
{
    const std::string path = g_emptyDir + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(QtAlarmPlayer, WithoutServerReturnsAtOnceAndSaysSoOnce)
{
    Clock::duration slowest{};
    const std::string err = captureStderr([&] {
        vek::QtAlarmPlayer player;
        vek::installAlarmPlayer(&player);
        for (int kind = -1; kind <= vek::kAlarmSoundCount; ++kind) {
            const auto start = Clock::now();
            PlayAlarmSound(kind);
            slowest = std::max(slowest, Clock::now() - start);
        }
        // From a board's thread too.
        std::thread board([&] {
            for (int i = 0; i < 20; ++i)
                PlayAlarmSound(i % 14);
        });
        board.join();
        // Give the player's thread time to try each request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        vek::installAlarmPlayer(nullptr);
    });
    // A call only posts a request; even a sanitised build takes far less than this.
    EXPECT_LT(slowest, std::chrono::milliseconds(20));
    EXPECT_EQ(count(err, "no sound output"), 1) << err;
}

} // namespace

int main(int argc, char** argv)
{
    // No sound server can be reached: a dead socket and an empty runtime folder.
    std::string dir = (std::filesystem::temp_directory_path() / "vek-nosound-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 2;
    g_emptyDir = dir;
    setenv("PULSE_SERVER", ("unix:" + dir + "/no-such-socket").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}
