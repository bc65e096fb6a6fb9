#include "PulseServer.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& outFile, int outFd = -1,
            const char* inFile = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // In the child: only async-signal-safe calls until exec. A test that crashes must not leave a
    // sound server behind, so the child goes with its parent.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    const int in = open(inFile, O_RDONLY);
    const int out = outFd >= 0 ? outFd : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
}

int finish(pid_t pid, int signal)
{
    if (pid <= 0)
        return -1;
    if (signal)
        kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int countLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

PulseServer::PulseServer() = default;

PulseServer::~PulseServer()
{
    if (m_recorder > 0)
        finish(m_recorder, SIGINT);
    if (m_keepAlive > 0)
        finish(m_keepAlive, SIGTERM);
    if (m_server > 0) {
        ::kill(m_server, SIGCONT); // a paused server would not take the SIGTERM
        finish(m_server, SIGTERM);
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

bool PulseServer::start()
{
    return prepare() && launch() && openToPlayers();
}

bool PulseServer::prepare()
{
    std::string templ = (std::filesystem::temp_directory_path() / "vek-pulse-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        m_error = "mkdtemp failed";
        return false;
    }
    m_dir = templ;
    const std::string runtime = m_dir + "/run";
    const std::string home = m_dir + "/home";
    mkdir(runtime.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    m_socket = runtime + "/native";
    m_toolSocket = runtime + "/tools";
    // The server and every client of this process live in the private folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("PULSE_STATE_PATH", (m_dir + "/state").c_str(), 1);
    setenv("PULSE_SERVER", serverAddress().c_str(), 1);
    return true;
}

bool PulseServer::launch()
{
    m_server = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--system=no", "--disallow-module-loading=no", "--log-target=stderr",
                      "--load=module-null-sink sink_name=vek rate=44100",
                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_toolSocket},
                     "/dev/null");
    if (m_server <= 0) {
        m_error = "pulseaudio cannot be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (run({"pactl", "info"}).find("Default Sink: vek") != std::string::npos)
            return startKeepAlive();
        int status = 0;
        if (waitpid(m_server, &status, WNOHANG) == m_server) {
            m_server = -1;
            m_error = "pulseaudio exited at start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "pulseaudio did not answer";
    return false;
}

bool PulseServer::openToPlayers()
{
    // A socket left by a killed server is found stale and replaced.
    const std::string module = run(
        {"pactl", "load-module", "module-native-protocol-unix", "auth-anonymous=1", "socket=" + m_socket});
    if (module.empty() || !std::isdigit(static_cast<unsigned char>(module[0]))) {
        m_error = "the player's socket cannot be opened";
        return false;
    }
    m_openedAt = std::chrono::steady_clock::now();
    return true;
}

void PulseServer::kill()
{
    finish(m_server, SIGKILL);
    m_server = -1;
    // Its clients lose the connection and end on their own; make sure of it.
    finish(m_keepAlive, SIGTERM);
    m_keepAlive = -1;
    finish(m_recorder, SIGTERM);
    m_recorder = -1;
}

void PulseServer::pause()
{
    if (m_server > 0)
        ::kill(m_server, SIGSTOP);
}

void PulseServer::resume()
{
    if (m_server > 0)
        ::kill(m_server, SIGCONT);
}

// A null sink that nothing plays to stops its clock, and the first stream after that waits about a
// second before it is read: a sound card never does that. A stream of silence keeps it running.
bool PulseServer::startKeepAlive()
{
    m_keepAlive = spawn({"pacat", "--server=" + toolAddress(), "--playback", "--raw", "--format=s16le",
                         "--rate=44100", "--channels=2", "--client-name=vek-keep-alive", "--latency-msec=50"},
                        "/dev/null", -1, "/dev/zero");
    if (m_keepAlive <= 0) {
        m_error = "pacat cannot be started";
        return false;
    }
    // The sink first plays out what it rendered ahead while idle (up to two seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string sinks = run({"pactl", "list", "sinks"});
        const std::size_t at = sinks.find("Latency: ");
        if (at != std::string::npos && std::atol(sinks.c_str() + at + 9) < 50000)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "the silent stream did not start";
    return false;
}

std::string PulseServer::run(const std::vector<std::string>& args) const
{
    const std::string out = m_dir + "/client-" + std::to_string(getpid()) + ".out";
    std::vector<std::string> full = args;
    full.insert(full.begin() + 1, "--server=" + toolAddress());
    finish(spawn(full, out), 0);
    std::string text = slurp(out);
    std::remove(out.c_str());
    return text;
}

int PulseServer::openStreams() const
{
    return countLines(run({"pactl", "list", "short", "sink-inputs"})) -
           (m_keepAlive > 0 ? 1 : 0); // less the silent stream
}

int PulseServer::playerConnections() const
{
    const std::string clients = run({"pactl", "list", "clients"});
    const std::string name = "application.name = \"Vek Dozov2\"";
    int n = 0;
    for (std::size_t at = clients.find(name); at != std::string::npos; at = clients.find(name, at + 1))
        ++n;
    return n;
}

void PulseServer::stopKeepAlive()
{
    finish(m_keepAlive, SIGTERM);
    m_keepAlive = -1;
}

bool PulseServer::startRecording(int latencyMs)
{
    if (m_recorder > 0)
        finish(m_recorder, SIGINT); // a test that never stopped its recording
    m_recorder = spawn({"parec", "--server=" + toolAddress(), "--device=vek.monitor", "--format=s16le",
                        "--rate=" + std::to_string(kRecordRate), "--channels=1",
                        "--latency-msec=" + std::to_string(latencyMs), "--raw"},
                       m_dir + "/record.raw");
    if (m_recorder <= 0)
        return false;
    // Until the record stream is up, nothing would be captured.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (run({"pactl", "list", "short", "source-outputs"}).find('\n') != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::int16_t> PulseServer::stopRecording()
{
    finish(m_recorder, SIGINT);
    m_recorder = -1;
    const std::string raw = slurp(m_dir + "/record.raw");
    std::vector<std::int16_t> samples(raw.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

pid_t PulseServer::spawnRecorderPipe(int* readFd, int latencyMs) const
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawn({"parec", "--server=" + toolAddress(), "--device=vek.monitor", "--format=s16le",
                             "--rate=" + std::to_string(kRecordRate), "--channels=1",
                             "--latency-msec=" + std::to_string(latencyMs), "--raw"},
                            "", fds[1]);
    close(fds[1]);
    *readFd = fds[0];
    return pid;
}

SoundSpan soundSpan(const std::vector<double>& samples, int rate, double threshold)
{
    SoundSpan span;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            if (span.first < 0)
                span.first = double(i) / rate;
            span.last = double(i) / rate;
        }
    }
    return span;
}
