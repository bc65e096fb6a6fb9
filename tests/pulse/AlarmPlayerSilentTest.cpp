// The alarm player with no sound server to be heard: none at all, or one that takes the connection
// and never answers. It decodes every embedded wave, never keeps its caller waiting, says once on
// standard error that alarms stay silent, and can always be destroyed at once.
#include "platform/pulse/PulseAlarmPlayer.h"
#include "widgets/EmbeddedWaves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string g_emptyDir;

TEST(EmbeddedWaves, EveryWaveDecodesInItsTableFormat)
{
    const std::map<int, vek::PcmWave> waves = vek::decodeEmbeddedWaves();
    EXPECT_EQ(waves.size(), std::size_t(vek::kWaveCount));
    for (const vek::WaveFormat& row : vek::kWaveFormats) {
        const auto it = waves.find(row.waveId);
        ASSERT_NE(it, waves.end()) << row.waveId;
        const vek::PcmWave& wave = it->second;
        EXPECT_EQ(wave.channels, row.channels) << row.waveId;
        EXPECT_EQ(wave.sampleRate, row.sampleRate) << row.waveId;
        EXPECT_EQ(wave.bitsPerSample, row.bitsPerSample) << row.waveId;
        const int frame = row.channels * row.bitsPerSample / 8;
        EXPECT_EQ(wave.samples.size(), std::size_t(row.dataBytes / frame * frame)) << row.waveId;
    }
    EXPECT_EQ(vek::PulseAlarmPlayer(vek::decodeEmbeddedWaves()).waveCount(), vek::kWaveCount);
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

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every kind from the preview's thread, plain and spoken, then from a board's; returns the slowest call.
Clock::duration callEveryKind(vek::AlarmPlayer& player)
{
    // Two seconds of 16-bit mono at the voice's rate: about as long as an announcement.
    auto speech = std::make_shared<vek::PcmWave>();
    speech->channels = 1;
    speech->sampleRate = 22050;
    speech->bitsPerSample = 16;
    speech->samples.assign(2 * 2 * 22050, 0x10);
    Clock::duration slowest{};
    for (int kind = -1; kind <= vek::kAlarmSoundCount; ++kind) {
        auto start = Clock::now();
        PlayAlarmSound(player, kind);
        slowest = std::max(slowest, Clock::now() - start);
        start = Clock::now();
        player.playSpoken(vek::alarmWaveFor(kind), 500ms, speech, {}, {});
        slowest = std::max(slowest, Clock::now() - start);
    }
    std::thread board([&] {
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            PlayAlarmSound(player, i % 14);
            slowest = std::max(slowest, Clock::now() - start);
        }
    });
    board.join();
    return slowest;
}

TEST(AlarmPlayerWithoutServer, ReturnsAtOnceAndSaysSoOnce)
{
    Clock::duration slowest{};
    Clock::duration destroyed{};
    const std::string err = captureStderr([&] {
        auto player = std::make_unique<vek::PulseAlarmPlayer>(vek::decodeEmbeddedWaves());
        for (int round = 0; round < 3; ++round) {
            slowest = std::max(slowest, callEveryKind(*player));
            std::this_thread::sleep_for(200ms); // the player's thread tries each time
        }
        const auto start = Clock::now();
        player.reset();
        destroyed = Clock::now() - start;
    });
    // A call only posts a request; even a sanitised build takes far less than this.
    EXPECT_LT(slowest, 20ms);
    EXPECT_LT(destroyed, 500ms);
    EXPECT_EQ(count(err, "no sound output"), 1) << err;
}

// A socket that takes connections and never says a word: what a hung sound server looks like.
class MuteServer
{
public:
    explicit MuteServer(const std::string& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(m_fd, 64) == 0;
    }
    ~MuteServer()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

TEST(AlarmPlayerWithHungServer, NeverBlocksNorSpinsAndGivesUpInTime)
{
    const std::string socket = g_emptyDir + "/mute";
    MuteServer mute(socket);
    ASSERT_TRUE(mute.ok());
    const std::string noServer = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

    Clock::duration slowest{};
    Clock::duration destroyed{};
    double cpuWhileWaiting = 0;
    const std::string err = captureStderr([&] {
        {
            auto player = std::make_unique<vek::PulseAlarmPlayer>(vek::decodeEmbeddedWaves());
            slowest = callEveryKind(*player);
            // The player's thread waits for an answer that never comes; it must sleep meanwhile.
            const double cpu = processCpuSeconds();
            std::this_thread::sleep_for(1s);
            cpuWhileWaiting = processCpuSeconds() - cpu;
            // It gives up after a few seconds, says so once, and tries again on the next call.
            std::this_thread::sleep_for(3s);
            slowest = std::max(slowest, callEveryKind(*player));
            // Destroyed while it waits on the server again.
            const auto start = Clock::now();
            player.reset();
            destroyed = Clock::now() - start;
        }
    });
    setenv("PULSE_SERVER", noServer.c_str(), 1);
    EXPECT_LT(slowest, 20ms);
    EXPECT_LT(destroyed, 500ms);
    EXPECT_LT(cpuWhileWaiting, 0.2);
    EXPECT_EQ(count(err, "no sound output"), 1) << err;
    EXPECT_EQ(count(err, "does not answer"), 1) << err;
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
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}
