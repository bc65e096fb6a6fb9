// Measures how long PlayAlarmSound takes to return and how long it takes until its sound reaches
// the output. Starts a private PulseAudio server with a null sink, reads the sink's monitor through
// a low-latency recorder and notes when the first loud samples arrive after each call. The figure
// is an upper bound: it includes the recorder's own latency (--capture-ms, default 5).
//
//   alarm_latency_bench [--runs N] [--kind K] [--capture-ms M]
//   alarm_latency_bench --no-server     (only the return time, with no server reachable)
#include "PulseServer.h"
#include "settings/QtAlarmPlayer.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void summarise(const char* what, std::vector<double> values)
{
    if (values.empty()) {
        std::printf("%-22s no samples\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-22s min %8.3f  median %8.3f  max %8.3f ms  (%zu runs)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

// Reads the recorder's pipe and remembers when loud samples last arrived.
class MonitorReader
{
public:
    explicit MonitorReader(int fd) : m_fd(fd), m_thread([this] { loop(); }) {}
    ~MonitorReader()
    {
        m_thread.join();
        close(m_fd);
    }
    // Waits for the first loud samples after `since`; returns their arrival time.
    bool waitLoud(Clock::time_point since, Clock::time_point* at)
    {
        const auto deadline = since + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(m_mutex);
                if (m_loudAt > since) {
                    *at = m_loudAt;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

private:
    void loop()
    {
        std::int16_t buffer[256];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            const auto now = Clock::now();
            for (ssize_t i = 0; i < got / 2; ++i) {
                if (std::abs(buffer[i]) > 1000) {
                    std::lock_guard lock(m_mutex);
                    m_loudAt = now;
                    break;
                }
            }
        }
    }

    int m_fd;
    std::mutex m_mutex;
    Clock::time_point m_loudAt{};
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    int kind = 0; // "Anvil": loud from its first millisecond
    int captureMs = 5;
    bool noServer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--kind" && i + 1 < argc)
            kind = std::atoi(argv[++i]);
        else if (arg == "--capture-ms" && i + 1 < argc)
            captureMs = std::atoi(argv[++i]);
        else if (arg == "--no-server")
            noServer = true;
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--kind K] [--capture-ms M] [--no-server]\n", argv[0]);
            return 2;
        }
    }

    PulseServer server;
    std::string emptyDir;
    if (noServer) {
        emptyDir = (std::filesystem::temp_directory_path() / "vek-nosound-XXXXXX").string();
        if (!mkdtemp(emptyDir.data()))
            return 1;
        setenv("PULSE_SERVER", ("unix:" + emptyDir + "/none").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", emptyDir.c_str(), 1);
    } else if (!server.start()) {
        std::fprintf(stderr, "no PulseAudio server: %s\n", server.error().c_str());
        return 1;
    }

    QCoreApplication app(argc, argv);
    const auto created = Clock::now();
    auto player = std::make_unique<vek::QtAlarmPlayer>();
    std::printf("player start-up (decode %d waves)  %.3f ms\n", player->decodedWaveCount(),
                ms(Clock::now() - created));
    vek::installAlarmPlayer(player.get());

    std::vector<double> returns;
    std::vector<double> toSound;
    if (noServer) {
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            PlayAlarmSound(kind);
            returns.push_back(ms(Clock::now() - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } else {
        int fd = -1;
        const pid_t recorder = server.spawnRecorderPipe(&fd, captureMs);
        {
            MonitorReader reader(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(800)); // recorder up and steady
            for (int i = 0; i < runs; ++i) {
                const auto start = Clock::now();
                PlayAlarmSound(kind);
                const auto returned = Clock::now();
                returns.push_back(ms(returned - start));
                Clock::time_point loud;
                if (reader.waitLoud(start, &loud))
                    toSound.push_back(ms(loud - start));
                // Let the sound end and the monitor fall silent before the next call.
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            }
            kill(recorder, SIGINT);
        }
        waitpid(recorder, nullptr, 0);
    }

    summarise("call returns after", returns);
    if (!noServer)
        summarise("sound heard after", toSound);
    vek::installAlarmPlayer(nullptr);
    player.reset();
    if (!emptyDir.empty())
        std::filesystem::remove_all(emptyDir);
    return 0;
}
