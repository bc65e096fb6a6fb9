#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A private PulseAudio server with one null sink "vek", in a temporary folder of its own so test
// runs in parallel never meet, and a recorder of that sink's monitor.
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and points this process at it (PULSE_SERVER, XDG_RUNTIME_DIR, HOME).
    // Call before Qt Multimedia first looks for a server. False when no server could be started.
    bool start();
    const std::string& error() const { return m_error; }
    std::string serverAddress() const { return "unix:" + m_socket; }

    // Number of playback streams the program has open on the server right now.
    int openStreams() const;

    static constexpr int kRecordRate = 22050;
    // Records the sink's monitor as mono 16-bit at kRecordRate, into a file until stopRecording.
    bool startRecording();
    std::vector<std::int16_t> stopRecording();

    // Runs a client tool of PulseAudio against this server; returns its output.
    std::string run(const std::vector<std::string>& args) const;

    // Starts parec on this server's monitor with its output on a pipe; returns the pid, fd in *readFd.
    pid_t spawnRecorderPipe(int* readFd, int latencyMs) const;

private:
    bool startKeepAlive();

    std::string m_dir;
    std::string m_socket;
    std::string m_error;
    pid_t m_server = -1;
    pid_t m_recorder = -1;
    pid_t m_keepAlive = -1;
};

// First and last sample above the threshold, in seconds; {-1, -1} when nothing is.
struct SoundSpan
{
    double first = -1;
    double last = -1;
    double length() const { return first < 0 ? 0 : last - first; }
};
SoundSpan soundSpan(const std::vector<double>& samples, int rate, double threshold);
