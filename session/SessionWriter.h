#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vek {

// Writes the session file on a thread of its own, so a slow disk never holds up a key press. Only the
// newest content waiting is written: a burst of changes while a write is under way gives one more
// write, not one per change. The thread starts with the first submit and then sleeps until the next
// one, so nothing runs while nothing changes.
//
// Every write replaces the whole file at once (see CGeneralINI::ReplaceFile). A write that fails
// leaves the old file; the next submit writes the whole content again.
class SessionWriter
{
public:
    // Writes `data` to `path` as one replacement; true when it was.
    using WriteFunction = std::function<bool(const std::string& path, std::string_view data)>;

    explicit SessionWriter(std::string path, WriteFunction write = {});
    // Writes what is still waiting, then stops the thread.
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Any thread.
    void submit(std::string content);
    // Returns once everything submitted before has been written or has failed.
    void flush();
    // Whether the last write that ended was written; true before any.
    bool lastWriteOk() const;

    const std::string& path() const { return m_path; }

private:
    void run();

    const std::string m_path;
    const WriteFunction m_write;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::string> m_waiting;
    bool m_writing = false;
    bool m_stop = false;
    bool m_lastOk = true;
    std::thread m_thread;
};

} // namespace vek
