#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A private PulseAudio server with one null sink "vek", in a temporary folder of its own so test
// runs in parallel never meet, and a recorder of that sink's monitor.
//
// The server has two sockets. The test's own tools (pactl, the recorders, a stream of silence)
// use the first; the program under test is pointed at the second, which exists only once
// openToPlayers() has loaded it. So the server can be started, its sink brought to a steady
// latency and its monitor recorded before the player can see it: to the player, the server
// appears at that moment, and how soon its sound follows is measured from there alone.
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // prepare(), launch() and openToPlayers(). False when no server could be started.
    bool start();
    // Makes the private folder and points this process at the player's socket there (PULSE_SERVER,
    // XDG_RUNTIME_DIR, HOME). A player made now finds no server until openToPlayers().
    bool prepare();
    // Starts the server, again after kill(), and waits until its null sink runs at a low latency
    // (see startKeepAlive). The player's socket is not there yet.
    bool launch();
    // Opens the player's socket; true once it is served.
    bool openToPlayers();
    // When the last openToPlayers() had the player's socket served.
    std::chrono::steady_clock::time_point openedAt() const { return m_openedAt; }
    // Kills the server as a crash would (SIGKILL), with its silent stream and recorder.
    void kill();
    // Stops the server's process without ending it (SIGSTOP), so it holds its sockets and answers
    // nothing; resume() lets it go on.
    void pause();
    void resume();
    const std::string& error() const { return m_error; }
    // The player's socket.
    std::string serverAddress() const { return "unix:" + m_socket; }

    // Number of playback streams the program has open on the server right now.
    int openStreams() const;
    // Number of connections the overlay's player holds to the server right now.
    int playerConnections() const;

    // A null sink that nothing plays to renders up to two seconds of silence ahead, and plays it before
    // the next stream's first sample, as a sound card that cannot take back what it was given would. A
    // stream of silence at a low latency keeps it prompt, as a sound card is: it runs from launch() on,
    // until stopKeepAlive(); startKeepAlive() starts it again and waits until the sink is prompt.
    bool startKeepAlive();
    void stopKeepAlive();

    static constexpr int kRecordRate = 22050;
    // Records the sink's monitor as mono 16-bit at kRecordRate, into a file until stopRecording. The
    // recorder asks for `latencyMs`, and so keeps the sink from rendering further ahead than that.
    bool startRecording(int latencyMs = 20);
    std::vector<std::int16_t> stopRecording();

    // Runs a client tool of PulseAudio against this server (the tools' socket); returns its output.
    std::string run(const std::vector<std::string>& args) const;

    // Starts parec on this server's monitor with its output on a pipe; returns the pid, fd in *readFd.
    pid_t spawnRecorderPipe(int* readFd, int latencyMs) const;

private:
    std::string toolAddress() const { return "unix:" + m_toolSocket; }

    std::string m_dir;
    std::string m_socket;     // the player's
    std::string m_toolSocket; // the test's own tools'
    std::string m_error;
    std::chrono::steady_clock::time_point m_openedAt{};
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
