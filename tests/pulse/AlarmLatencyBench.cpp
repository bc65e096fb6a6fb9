// Measures how long PlayAlarmSound takes to return and how long it takes until its sound reaches
// the output. Starts a private PulseAudio server with a null sink, reads the sink's monitor through
// a low-latency recorder and notes when the first loud samples arrive after each call. The figure
// is an upper bound: it includes the recorder's own latency (--capture-ms, default 5).
//
//   alarm_latency_bench [--runs N] [--kind K] [--capture-ms M]
//   alarm_latency_bench --no-server     (only the return time, with no server reachable)
#include "PulseServer.h"
#include "SinkMonitor.h"
#include "platform/pulse/PulseAlarmPlayer.h"
#include "widgets/EmbeddedWaves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

    const auto created = Clock::now();
    auto player = std::make_unique<vek::PulseAlarmPlayer>(vek::decodeEmbeddedWaves());
    std::printf("player start-up (decode %d waves)  %.3f ms\n", player->waveCount(),
                ms(Clock::now() - created));

    std::vector<double> returns;
    std::vector<double> toSound;
    if (noServer) {
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            PlayAlarmSound(*player, kind);
            returns.push_back(ms(Clock::now() - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } else {
        SinkMonitor monitor(server, captureMs);
        monitor.waitListening(std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // recorder up and steady
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            PlayAlarmSound(*player, kind);
            returns.push_back(ms(Clock::now() - start));
            if (const auto loud = monitor.firstLoudAfter(start, std::chrono::seconds(3)))
                toSound.push_back(ms(*loud - start));
            // Let the sound end and the monitor fall silent before the next call.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    }

    summarise("call returns after", returns);
    if (!noServer)
        summarise("sound heard after", toSound);
    player.reset();
    if (!emptyDir.empty())
        std::filesystem::remove_all(emptyDir);
    return 0;
}
