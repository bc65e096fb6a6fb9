#pragma once

#include "core/settings/CGeneralINI.h"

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
    using WriteOutcome = CGeneralINI::WriteOutcome;
    // Writes `data` to `path` as one replacement, and says how that went.
    using WriteFunction = std::function<WriteOutcome(const std::string& path, std::string_view data)>;
    // Told on the writer's thread, with no lock of the writer held, after every write whose outcome
    // differs from the one before (a first failure, a new reason, the first success after failures).
    using OutcomeListener = std::function<void(const WriteOutcome& outcome)>;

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
    WriteOutcome lastOutcome() const;
    // Any thread but the listener's own; an empty function stops the telling. Once it returns, the
    // listener it replaced is not running. Set it before the first submit to hear of every write.
    void setOutcomeListener(OutcomeListener listener);

    const std::string& path() const { return m_path; }

private:
    void run();

    const std::string m_path;
    const WriteFunction m_write;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::string> m_waiting;
    bool m_writing = false;
    bool m_telling = false;
    bool m_stop = false;
    WriteOutcome m_last;
    OutcomeListener m_listener; // under m_mutex; called on a copy, outside it
    std::thread m_thread;
};

} // namespace vek
