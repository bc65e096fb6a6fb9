#include "SinkMonitor.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

SinkMonitor::SinkMonitor(const PulseServer& server, int latencyMs)
{
    m_recorder = server.spawnRecorderPipe(&m_fd, latencyMs);
    if (m_recorder > 0 && m_fd >= 0)
        m_reader = std::thread([this] { read(); });
}

SinkMonitor::~SinkMonitor()
{
    if (m_recorder > 0) {
        kill(m_recorder, SIGTERM);
        waitpid(m_recorder, nullptr, 0);
    }
    if (m_reader.joinable())
        m_reader.join(); // the pipe ends with the recorder
    if (m_fd >= 0)
        close(m_fd);
}

void SinkMonitor::read()
{
    std::int16_t buffer[256];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const auto now = Clock::now();
        const bool loud =
            std::any_of(buffer, buffer + got / 2, [](std::int16_t s) { return std::abs(s) > kLoud; });
        std::lock_guard lock(m_mutex);
        m_listening = true;
        if (loud)
            m_loudAt.push_back(now);
    }
}

bool SinkMonitor::waitListening(Clock::duration wait)
{
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(m_mutex);
            if (m_listening)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::optional<SinkMonitor::Clock::time_point> SinkMonitor::firstLoudAfter(Clock::time_point since,
                                                                          Clock::duration wait)
{
    const auto deadline = since + wait;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            const auto it = std::upper_bound(m_loudAt.begin(), m_loudAt.end(), since);
            if (it != m_loudAt.end())
                return *it;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

std::optional<SinkMonitor::Clock::time_point> SinkMonitor::lastLoud()
{
    std::lock_guard lock(m_mutex);
    if (m_loudAt.empty())
        return std::nullopt;
    return m_loudAt.back();
}
