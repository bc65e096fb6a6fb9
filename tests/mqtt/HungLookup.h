#pragma once

// A name service that never answers, in place of the lookup at the start of a broker connection's
// attempt: each call blocks, whatever stop was asked for, until the test lets every lookup go, then
// fails as a lookup that found nothing does.
#include "platform/mqtt/MqttPartyConnection.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mosquitto.h>
#include <mutex>
#include <string>

namespace vek::test {

class HungLookup
{
public:
    // The call for MqttPartyOptions::connect; it keeps the lookup alive for threads that outlive the test.
    static MqttConnectCall call(const std::shared_ptr<HungLookup>& lookup)
    {
        return [lookup](mosquitto*, const char*, int, int) {
            std::unique_lock lock(lookup->m_mutex);
            ++lookup->m_started;
            ++lookup->m_running;
            lookup->m_mostAtOnce = std::max(lookup->m_mostAtOnce, lookup->m_running);
            lookup->m_changed.notify_all();
            lookup->m_changed.wait(lock, [&] { return lookup->m_released; });
            --lookup->m_running;
            return int(MOSQ_ERR_EAI);
        };
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Waits until `count` lookups have started; false after the timeout.
    bool waitStarted(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_started >= count; });
    }
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    int mostAtOnce()
    {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_running = 0;
    int m_mostAtOnce = 0;
    bool m_released = false;
};

// How many threads of this process are named so.
inline int threadsNamed(const std::string& wanted)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == wanted ? 1 : 0;
    }
    return count;
}

} // namespace vek::test
