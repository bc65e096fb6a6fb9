#pragma once

#include "boards/engine/Board.h"
#include "boards/engine/BoardSession.h"
#include "session/SessionFile.h"
#include "session/SessionWriter.h"

#include <mutex>
#include <optional>
#include <string>

namespace vek {

// Keeps "Vek Timer Session.ini" in step with the boards, the tab shown and the window's place.
//
// At start: load() reads the file once; restored() is what the boards, the tab and the window take
// back, and loadNote() says, in one sentence for the player, why a file that was there was not used.
// Then attach() the two boards. From then on every change (a board's listener call, setTab,
// setWindowPlace) writes the whole session again, unless it comes out the same as the last written:
// the file is only ever replaced whole, on the writer's thread.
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

    // The boards whose sessions are kept; the keeper becomes their session listener. Null detaches.
    void attach(Board* hyulpoong, Board* buyodo);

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
    Session m_current;
    std::string m_lastSubmitted;
    Board* m_hyulpoong = nullptr;
    Board* m_buyodo = nullptr;
};

} // namespace vek
