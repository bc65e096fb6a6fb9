#include "core/session/SessionKeeper.h"

#include "core/settings/CGeneralINI.h"
#include "core/settings/FileNotes.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <utility>

namespace vek {

namespace {

using Status = CGeneralINI::Status;

// A name beside the file for keeping an unreadable one aside: "<file>.unreadable-YYYYMMDD-HHMMSS".
std::string asideName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "0";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".unreadable-" + stamp;
}

// Renames the file to a name of its own beside it, never over another file. The new name's last part
// on success, empty otherwise.
std::string keepAside(const std::string& path)
{
    const std::string base = asideName(path);
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name.substr(name.rfind('/') + 1);
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

SessionKeeper::SessionKeeper(std::string path, SessionWriter::WriteFunction write)
    : m_writer(std::move(path), std::move(write))
{
}

SessionKeeper::~SessionKeeper()
{
    attach({});
}

void SessionKeeper::load()
{
    // A write cut short by a kill leaves its temporary file beside the session file. Another overlay
    // may be writing its own session there right now: only those of processes that are gone go.
    CGeneralINI::RemoveLeftTemporaries(m_writer.path(), CGeneralINI::Temporaries::OfGoneWriters);
    std::string text;
    const Status status = CGeneralINI::ReadFile(m_writer.path(), text, CGeneralINI::Links::Refuse);
    std::lock_guard lock(m_mutex);
    m_restored.reset();
    m_loadNote.clear();
    m_inMemoryOnly = false;
    if (status == Status::Missing)
        return;
    if (status == Status::Ok) {
        m_restored = parseSession(text);
        if (m_restored) {
            m_current = *m_restored;
            // The file already holds this: the first change is the first write.
            m_lastSubmitted = std::move(text);
            return;
        }
    }
    if (status != Status::Ok && status != Status::TooLarge) {
        m_loadNote = FileNotes::sessionLeftAlone(status);
        m_inMemoryOnly = true;
        return;
    }
    // A regular file that is not a session of ours, or no longer a whole one: kept aside, never lost.
    // One that cannot be moved is left alone, and the session is kept in memory only.
    const std::string aside = keepAside(m_writer.path());
    m_loadNote = FileNotes::sessionKeptAside(aside);
    m_inMemoryOnly = aside.empty();
}

void SessionKeeper::setWriteNoteListener(NoteListener listener)
{
    if (!listener) {
        m_writer.setOutcomeListener({});
        return;
    }
    m_writer.setOutcomeListener([listener = std::move(listener)](const SessionWriter::WriteOutcome& outcome) {
        listener(FileNotes::sessionNotSaved(outcome));
    });
}

std::string SessionKeeper::writeNote() const
{
    return FileNotes::sessionNotSaved(m_writer.lastOutcome());
}

void SessionKeeper::attach(std::vector<AttachedBoard> boards)
{
    std::vector<AttachedBoard> before;
    {
        std::lock_guard lock(m_mutex);
        before = std::exchange(m_boards, boards);
    }
    for (const AttachedBoard& attached : before)
        if (attached.board != nullptr)
            attached.board->setSessionListener(nullptr);
    for (const AttachedBoard& attached : boards)
        if (attached.board != nullptr)
            attached.board->setSessionListener(this);
}

void SessionKeeper::setTab(int tab)
{
    std::lock_guard lock(m_mutex);
    m_current.tab = tab;
    writeLocked();
}

void SessionKeeper::setWindowPlace(WindowPlace place)
{
    std::lock_guard lock(m_mutex);
    m_current.window = place;
    writeLocked();
}

void SessionKeeper::noteWindowPlace(WindowPlace place)
{
    std::lock_guard lock(m_mutex);
    m_current.window = place;
}

std::optional<WindowPlace> SessionKeeper::windowPlace() const
{
    std::lock_guard lock(m_mutex);
    return m_current.window;
}

void SessionKeeper::boardSessionChanged()
{
    std::lock_guard lock(m_mutex);
    writeLocked();
}

void SessionKeeper::flush()
{
    m_writer.flush();
}

void SessionKeeper::writeLocked()
{
    // A board whose clock cannot be read keeps what it last gave.
    for (const AttachedBoard& attached : m_boards) {
        if (attached.board == nullptr)
            continue;
        if (auto state = attached.board->sessionState())
            m_current.board(attached.id) = std::move(*state);
    }
    if (m_inMemoryOnly)
        return;
    std::string content = formatSession(m_current);
    // A failed write is tried again with the next change, even when that changes nothing itself.
    if (content == m_lastSubmitted && m_writer.lastWriteOk())
        return;
    m_lastSubmitted = content;
    m_writer.submit(std::move(content));
}

} // namespace vek
