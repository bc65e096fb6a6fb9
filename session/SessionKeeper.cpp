#include "session/SessionKeeper.h"

#include "settings/engine/CGeneralINI.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vek {

namespace {

using Status = CGeneralINI::Status;

std::string loadNoteFor(Status status)
{
    switch (status) {
    case Status::Ok:
    case Status::Missing:
        return {};
    case Status::NotRegularFile:
        return "세션 파일이 일반 파일이 아니어서 읽지 않았습니다. 빈 보드로 시작합니다.";
    case Status::DanglingLink:
        return "세션 파일 링크가 가리키는 파일이 없어서 빈 보드로 시작합니다.";
    case Status::TooLarge:
        return "세션 파일이 1 MB보다 커서 읽지 않았습니다. 빈 보드로 시작합니다.";
    case Status::Unreadable:
    case Status::WriteFailed:
        break;
    }
    return "세션 파일을 읽을 수 없어서 빈 보드로 시작합니다.";
}

// A write cut short by a kill leaves its temporary file ("<name>.tmp.<pid>.<n>") beside the session
// file. Those of processes that are gone are removed; a live writer's is left to it.
void removeStaleTemporaries(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code error;
    fs::directory_iterator entries(file.has_parent_path() ? file.parent_path() : fs::path("."), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entries->is_regular_file(error))
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos ||
            rest.find_first_not_of("0123456789.") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            fs::remove(entries->path(), ignored);
        }
    }
}

} // namespace

SessionKeeper::SessionKeeper(std::string path, SessionWriter::WriteFunction write)
    : m_writer(std::move(path), std::move(write))
{
}

SessionKeeper::~SessionKeeper()
{
    attach(nullptr, nullptr);
}

void SessionKeeper::load()
{
    removeStaleTemporaries(m_writer.path());
    std::string text;
    const Status status = CGeneralINI::ReadFile(m_writer.path(), text);
    std::lock_guard lock(m_mutex);
    m_restored.reset();
    m_loadNote = loadNoteFor(status);
    if (status != Status::Ok)
        return;
    m_restored = parseSession(text);
    if (!m_restored) {
        m_loadNote = "세션 파일이 온전하지 않아 무시했습니다. 빈 보드로 시작합니다.";
        return;
    }
    m_current = *m_restored;
    // The file already holds this: the first change is the first write.
    m_lastSubmitted = std::move(text);
}

void SessionKeeper::attach(Board* hyulpoong, Board* buyodo)
{
    for (Board* board : {m_hyulpoong, m_buyodo}) {
        if (board != nullptr)
            board->setSessionListener(nullptr);
    }
    {
        std::lock_guard lock(m_mutex);
        m_hyulpoong = hyulpoong;
        m_buyodo = buyodo;
    }
    for (Board* board : {hyulpoong, buyodo}) {
        if (board != nullptr)
            board->setSessionListener(this);
    }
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
    if (m_hyulpoong != nullptr) {
        if (auto state = m_hyulpoong->sessionState())
            m_current.hyulpoong = std::move(*state);
    }
    if (m_buyodo != nullptr) {
        if (auto state = m_buyodo->sessionState())
            m_current.buyodo = std::move(*state);
    }
    std::string content = formatSession(m_current);
    // A failed write is tried again with the next change, even when that changes nothing itself.
    if (content == m_lastSubmitted && m_writer.lastWriteOk())
        return;
    m_lastSubmitted = content;
    m_writer.submit(std::move(content));
}

} // namespace vek
