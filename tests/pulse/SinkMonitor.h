#pragma once

#include "PulseServer.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

// Listens to the null sink's monitor as it plays, through a low-latency recorder on a pipe, and
// notes when loud samples arrive. Those times are upper bounds of when the sound reached the sink:
// they include the recorder's own latency. The recorder ends with the server; make a new monitor
// after a restart.
class SinkMonitor
{
public:
    using Clock = std::chrono::steady_clock;

    SinkMonitor(const PulseServer& server, int latencyMs);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // True once the recorder delivers data (silence included), waiting up to `wait`.
    bool waitListening(Clock::duration wait);
    // The first arrival of loud samples after `since`, waiting until `since + wait` for one.
    std::optional<Clock::time_point> firstLoudAfter(Clock::time_point since, Clock::duration wait);
    // The latest arrival of loud samples so far.
    std::optional<Clock::time_point> lastLoud();

    static constexpr int kLoud = 1000; // of 32767: about -30 dBFS, far above a null sink's silence

private:
    void read();

    pid_t m_recorder = -1;
    int m_fd = -1;
    std::mutex m_mutex;
    bool m_listening = false;
    std::vector<Clock::time_point> m_loudAt; // arrival of each chunk that held a loud sample
    std::thread m_reader;
};
