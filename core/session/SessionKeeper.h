#pragma once

#include "core/boards/Board.h"
#include "core/boards/BoardSession.h"
#include "core/session/SessionFile.h"
#include "core/session/SessionWriter.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// Keeps "Vek Timer Session.ini" in step with the boards, the tab shown and the window's place.
//
// At start: load() reads the file once; restored() is what the boards, the tab and the window take
// back, and loadNote() says, in one sentence for the player, why a file that was there was not used
// and what became of it. Then attach() the boards. From then on every change (a board's listener
// call, setTab, setWindowPlace) writes the whole session again, unless it comes out the same as the
// last written: the file is only ever replaced whole, on the writer's thread.
//
// A file that is there but is not a session is never replaced without a word. A regular file that
// could be read but not understood (cut, garbage, too large, of a later version) is kept aside under a
// name of its own ("Vek Timer Session.ini.unreadable-20261216-231500") and the session starts afresh in
// its place. Anything else in its place (a symbolic link, a FIFO, a folder, a file that cannot be read)
// is left alone: the session is then kept in memory only, for this run. Links are never followed.
//
// A write that fails (a read-only folder, a full disk, something put in the file's place) is told to
// the write-note listener as one sentence for the player, and the note is cleared by the next write
// that succeeds.
//
// Threads: any; calls are serialised by the keeper's own lock. Lock order: the keeper's, then a
// board's (to read its session); a board tells its listener with none of its locks held.
class SessionKeeper final : public SessionListener
{
public:
    static constexpr const char* kFileName = "Vek Timer Session.ini";

    explicit SessionKeeper(std::string path, SessionWriter::WriteFunction write = {});
    ~SessionKeeper() override;

    void load();
    const std::optional<Session>& restored() const { return m_restored; }
    const std::string& loadNote() const { return m_loadNote; }
    // True when load() found something in the file's place that it must not replace: nothing is
    // written this run.
    bool inMemoryOnly() const { return m_inMemoryOnly; }

    // Told on the writer's thread, with none of the keeper's locks held, whenever the write note
    // changes: why the last write failed, or empty once a write succeeded again. An empty function
    // stops the telling; once set, a listener it replaces is not running any more.
    using NoteListener = std::function<void(const std::string& note)>;
    void setWriteNoteListener(NoteListener listener);
    std::string writeNote() const;

    // The boards whose sessions are kept, each with its id; the keeper becomes their session listener.
    // An empty list detaches.
    struct AttachedBoard
    {
        std::string id;
        Board* board = nullptr;
    };
    void attach(std::vector<AttachedBoard> boards);

    void setTab(int tab);
    void setWindowPlace(WindowPlace place);
    // Takes the place as the window's without writing it: where the window manager put a window that
    // had no place of its own yet.
    void noteWindowPlace(WindowPlace place);
    std::optional<WindowPlace> windowPlace() const;

    void boardSessionChanged() override;

    // Waits until the last change is on disk (or its write failed).
    void flush();
    bool lastWriteOk() const { return m_writer.lastWriteOk(); }
    const std::string& path() const { return m_writer.path(); }

private:
    void writeLocked();

    mutable std::mutex m_mutex;
    SessionWriter m_writer;
    std::optional<Session> m_restored;
    std::string m_loadNote;
    bool m_inMemoryOnly = false;
    Session m_current;
    std::string m_lastSubmitted;
    std::vector<AttachedBoard> m_boards;
};

} // namespace vek
