#include "core/session/SessionWriter.h"

#include "core/settings/CGeneralINI.h"

#include <pthread.h>
#include <utility>

namespace vek {

SessionWriter::SessionWriter(std::string path, WriteFunction write)
    : m_path(std::move(path)), m_write(write ? std::move(write) : WriteFunction(&CGeneralINI::ReplaceFile))
{
}

SessionWriter::~SessionWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SessionWriter::submit(std::string content)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(content);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void SessionWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_waiting && !m_writing; });
}

bool SessionWriter::lastWriteOk() const
{
    std::lock_guard lock(m_mutex);
    return m_last.ok();
}

SessionWriter::WriteOutcome SessionWriter::lastOutcome() const
{
    std::lock_guard lock(m_mutex);
    return m_last;
}

void SessionWriter::setOutcomeListener(OutcomeListener listener)
{
    std::unique_lock lock(m_mutex);
    // Once this returns, the listener it replaces is not running and will not be called again.
    m_changed.wait(lock, [&] { return !m_telling; });
    m_listener = std::move(listener);
}

void SessionWriter::run()
{
    pthread_setname_np(pthread_self(), "session");
    std::unique_lock lock(m_mutex);
    while (true) {
        // What is waiting is written also when a stop has been asked for: it is the newest state.
        m_changed.wait(lock, [&] { return m_waiting || m_stop; });
        if (!m_waiting)
            return;
        const std::string content = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        const WriteOutcome outcome = m_write(m_path, content);
        lock.lock();
        const bool news = outcome.status != m_last.status || outcome.error != m_last.error;
        m_last = outcome;
        if (news && m_listener) {
            // Told before the write counts as done, so a flush() returns only once the news is out.
            const OutcomeListener listener = m_listener;
            m_telling = true;
            lock.unlock();
            listener(outcome);
            lock.lock();
            m_telling = false;
        }
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace vek
