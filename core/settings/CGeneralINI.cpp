#include "core/settings/CGeneralINI.h"

// SimpleIni as Debian ships it keeps its template bodies behind SI_IMPLEMENTATION; this is the one
// translation unit that instantiates them. Names and values are plain bytes, so no text conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Status = CGeneralINI::Status;

// The UTF-8 signature (byte order mark) that may open the file.
constexpr std::string_view kSignature = "\xEF\xBB\xBF";

// The status of a name that stat() or open() could not follow.
Status statusOfError(const std::string& path, int error)
{
    struct stat st
    {
    };
    switch (error) {
    case ENOENT:
        // The name itself is there when it is a link to a file that is gone.
        return ::lstat(path.c_str(), &st) == 0 ? Status::DanglingLink : Status::Missing;
    case ELOOP: // links in a circle
    case ENXIO: // a socket
        return Status::NotRegularFile;
    default:
        return Status::Unreadable;
    }
}

// Reads the whole file if it is a regular file of at most kMaxFileSize bytes; a link at the path is
// followed only when asked to. With `stillOpen`, a file that others may read or write is made its owner's
// alone through the descriptor opened, and `stillOpen` says whether it is still open to others after that
// (a file whose mode this user may not change).
Status readWholeFile(const std::string& path, std::string& out, CGeneralINI::Links links,
                     bool* stillOpen = nullptr)
{
    out.clear();
    const bool follow = links == CGeneralINI::Links::Follow;
    // The type and size are looked at before the file is opened: opening a FIFO waits for a writer,
    // and opening a device can do things of its own.
    struct stat st
    {
    };
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return statusOfError(path, errno);
    if (S_ISLNK(st.st_mode))
        return Status::Link;
    if (!S_ISREG(st.st_mode))
        return Status::NotRegularFile;
    if (st.st_size < 0 || std::uint64_t(st.st_size) > CGeneralINI::kMaxFileSize)
        return Status::TooLarge;

    // The name may have been given to something else meanwhile: open without waiting and look again
    // at what was opened.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return !follow && errno == ELOOP ? Status::Link : statusOfError(path, errno);
    Status status = Status::Ok;
    if (::fstat(fd, &st) != 0)
        status = Status::Unreadable;
    else if (!S_ISREG(st.st_mode))
        status = Status::NotRegularFile;
    else if (st.st_size < 0 || std::uint64_t(st.st_size) > CGeneralINI::kMaxFileSize)
        status = Status::TooLarge;
    else
        out.reserve(std::size_t(st.st_size));
    if (stillOpen != nullptr && (status == Status::Ok || status == Status::TooLarge))
        *stillOpen = (st.st_mode & 077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0;

    // Reads one byte past the limit at most, so a file that grows while it is read is caught too.
    char buffer[16384];
    while (status == Status::Ok) {
        const std::size_t room = CGeneralINI::kMaxFileSize + 1 - out.size();
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                status = Status::Unreadable;
            continue;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > CGeneralINI::kMaxFileSize)
            status = Status::TooLarge;
    }
    ::close(fd);
    if (status != Status::Ok)
        out.clear();
    return status;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder part of a path, "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the folder and any missing folder above it, readable by the owner only as the desktop's
// configuration folders are. A folder that is there already is left as it is. False when one could
// not be made.
bool makeFolder(const std::string& folder)
{
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) == 0 || errno != ENOENT)
        return true; // there, or not ours to make: the write says what is wrong
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolder(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Temporary files are named "<file>.tmp.<pid>.<sequence>".
constexpr std::string_view kTempInfix = ".tmp.";

// The writer's process id in the name of a temporary file of the target; none for any other name.
std::optional<std::string_view> temporaryWriter(std::string_view entry, std::string_view fileName)
{
    if (!entry.starts_with(fileName) || !entry.substr(fileName.size()).starts_with(kTempInfix))
        return std::nullopt;
    const std::string_view tail = entry.substr(fileName.size() + kTempInfix.size());
    const std::size_t dot = tail.find('.');
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string_view::npos || !digits(tail.substr(0, dot)) || !digits(tail.substr(dot + 1)))
        return std::nullopt;
    return tail.substr(0, dot);
}

// True when no process of that id is running; an id no process can have counts as gone. A process of
// another user is running (kill says EPERM).
bool processGone(std::string_view id)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), pid);
    if (error != std::errc() || pid <= 0)
        return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Every writer of a file holds an advisory lock on the file's folder from before it reads the file
// until its new file is in place, so two overlays saving at once take turns and neither loses the
// other's update. The folder is locked rather than a lock file beside the settings, so nothing is
// added to the folder; a lock on the folder is never replaced, as a file's would be by the rename.
// A holder that dies drops its lock with it. A writer waits a few seconds at most for the lock.
// A folder that is not there yet is made first (see makeFolder), so the first file's writer locks it too.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder)
    {
        makeFolder(folder);
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) {
            // A folder we cannot open cannot hold a new file either; the write will say so.
            m_locked = true;
            return;
        }
        constexpr int kTries = 5000;
        for (int i = 0; i < kTries; ++i) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A filesystem without locks: go on as without one.
                m_locked = true;
                return;
            }
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // drops the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another writer held the lock for too long.
    bool locked() const { return m_locked; }
    // True when the lock is really held, so no other writer of this folder is at work.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_locked = false;
    bool m_held = false;
};

// Gives the new file the old file's owner and permissions; an owner we may not give is left as it is.
// A file for the owner only is made readable and writable by the owner alone, whatever the old one was.
void keepOwnerAndMode(int fd, bool hadFile, const struct stat& old, bool ownerOnly)
{
    if (hadFile && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    if (ownerOnly)
        ::fchmod(fd, 0600);
    else if (hadFile)
        ::fchmod(fd, old.st_mode & 07777);
}

std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> sequence{0};
    return target + std::string(kTempInfix) + std::to_string(::getpid()) + "." + std::to_string(sequence++);
}

// Writes the data to an unnamed file in the target's folder and gives it a temporary name only once it
// is whole and synced, just before the rename, so a writer killed meanwhile leaves nothing behind in
// all but that short moment. The name, or an empty one when the folder cannot hold unnamed files or a
// step failed (its errno in `error`).
std::string writeUnnamed(const std::string& target, std::string_view data, bool hadFile,
                         const struct stat& old, int& error, bool ownerOnly)
{
    const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return {};
    }
    keepOwnerAndMode(fd, hadFile, old, ownerOnly);
    std::string temp;
    if (writeAll(fd, data) && ::fsync(fd) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
            std::string name = temporaryName(target);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
                temp = std::move(name);
            else if (errno != EEXIST)
                break;
        }
    }
    if (temp.empty())
        error = errno;
    ::close(fd);
    return temp;
}

// Writes the data to a named file beside the target. The name, or an empty one on failure (its errno
// in `error`).
std::string writeNamed(const std::string& target, std::string_view data, bool hadFile, const struct stat& old,
                       int& error, bool ownerOnly)
{
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temporaryName(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            error = errno;
            return {};
        }
    }
    if (fd < 0) {
        error = EEXIST;
        return {};
    }
    keepOwnerAndMode(fd, hadFile, old, ownerOnly);
    bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    if (!written)
        error = errno;
    if (::close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

using WriteOutcome = CGeneralINI::WriteOutcome;

// What is at the target, for a write that must replace a regular file or make a new one: Ok for
// either, otherwise why it is left alone. Links are never followed.
WriteOutcome replaceableTarget(const std::string& target, struct stat& st, bool& exists)
{
    exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists)
        return errno == ENOENT ? WriteOutcome{} : WriteOutcome{Status::WriteFailed, errno};
    if (S_ISLNK(st.st_mode))
        return Status::Link;
    if (!S_ISREG(st.st_mode))
        return Status::NotRegularFile;
    return {};
}

// Writes the data to a new file beside the target and renames it over the target, so readers see
// either the old file or the whole new one, never a mix, and a failure leaves the old file alone.
// The caller holds the folder lock.
WriteOutcome replaceFileLocked(const std::string& target, std::string_view data, bool lockHeld,
                               bool ownerOnly = false)
{
    if (target.empty())
        return {Status::WriteFailed, ENOENT};
    struct stat old
    {
    };
    bool hadFile = false;
    // Only a regular file is replaced; whatever else took the name since it was read stays. The rename
    // below replaces a name, never what a link there points at.
    if (const WriteOutcome there = replaceableTarget(target, old, hadFile); !there.ok())
        return there;
    if (lockHeld)
        CGeneralINI::RemoveLeftTemporaries(target, CGeneralINI::Temporaries::All);

    int error = 0;
    std::string temp = writeUnnamed(target, data, hadFile, old, error, ownerOnly);
    if (temp.empty())
        temp = writeNamed(target, data, hadFile, old, error, ownerOnly);
    if (temp.empty())
        return {Status::WriteFailed, error};
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return {Status::WriteFailed, error};
    }
    return {};
}

// The folder a new file would go into, made when missing: the errno of the failure, 0 when it is there.
int folderError(const std::string& folder)
{
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return errno;
}

WriteOutcome replaceFile(const std::string& path, std::string_view data, bool ownerOnly)
{
    const std::string folder = folderOf(path);
    const FolderLock lock(folder);
    if (!lock.locked())
        return {Status::WriteFailed, EWOULDBLOCK};
    WriteOutcome outcome = replaceFileLocked(path, data, lock.held(), ownerOnly);
    // A folder that could not be made says why better than the file that could not go into it.
    if (outcome.status == Status::WriteFailed && outcome.error == ENOENT) {
        if (const int error = folderError(folder); error != 0)
            outcome.error = error;
    }
    return outcome;
}

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

bool isComment(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

// Finds where lines end, at CR or at LF, as SimpleIni reads them. Each kind is searched for with one
// fast scan that is remembered until it has been passed, so long texts stay linear.
class LineEnds
{
public:
    explicit LineEnds(std::string_view text) : m_text(text), m_cr(text.find('\r')), m_lf(text.find('\n')) {}

    // The end of the line that starts at pos: the position of its CR or LF, or the text's size.
    std::size_t after(std::size_t pos)
    {
        if (m_cr < pos)
            m_cr = m_text.find('\r', pos);
        if (m_lf < pos)
            m_lf = m_text.find('\n', pos);
        return std::min({m_cr, m_lf, m_text.size()});
    }

private:
    std::string_view m_text;
    std::size_t m_cr;
    std::size_t m_lf;
};

// SimpleIni ties a comment to the section or key after it, so comments after the last entry of a
// file would be lost on a rewrite. They are cut off before parsing and written back at the end.
// Lines end at CR as well as at LF, as they do for SimpleIni.
std::pair<std::string_view, std::vector<std::string_view>> splitTrailingComments(std::string_view text)
{
    std::vector<std::string_view> lines;
    LineEnds ends(text);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t eol = ends.after(pos);
        lines.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    std::size_t keep = lines.size();
    while (keep > 0 && (isBlank(lines[keep - 1]) || isComment(lines[keep - 1])))
        --keep;

    std::vector<std::string_view> comments;
    for (std::size_t i = keep; i < lines.size(); ++i) {
        if (isComment(lines[i]))
            comments.push_back(lines[i]);
    }
    const std::size_t cut = keep < lines.size() ? std::size_t(lines[keep].data() - text.data()) : text.size();
    return {text.substr(0, cut), std::move(comments)};
}

// SimpleIni skips a section line that lacks its closing bracket, but keeps the name it began to read
// for the keys that follow: they would land in a section named after the lines up to the next key,
// which grows by a line with every save. Such lines are left out before parsing (SimpleIni drops
// other lines it cannot read as well), so the keys after them stay in the section before.
std::string withoutUnclosedSectionLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A UTF-8 signature is not part of the first line.
    std::size_t pos = 0;
    if (text.starts_with(kSignature)) {
        out.append(text.substr(0, 3));
        pos = 3;
    }
    LineEnds ends(text);
    while (pos < text.size()) {
        const std::size_t eol = ends.after(pos);
        const std::string_view line = text.substr(pos, eol - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        const bool unclosed = first != std::string_view::npos && line[first] == '[' &&
                              line.find(']', first) == std::string_view::npos;
        if (!unclosed)
            out.append(line);
        if (eol < text.size())
            out.push_back(text[eol]);
        pos = eol + 1;
    }
    return out;
}

// Case-insensitive names; several values under one key are kept as they are, the first one is read.
struct Ini : CSimpleIniA
{
    Ini() : CSimpleIniA(/*utf8*/ false, /*multiKey*/ true, /*multiLine*/ false) { SetSpaces(false); }
};

std::int32_t parseProfileInt(const char* text, std::int32_t defaultValue)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0')
        return defaultValue;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const std::int64_t limit = negative ? -std::int64_t(INT32_MIN) : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(limit, magnitude * 10 + (*p - '0'));
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

struct CGeneralINI::Loaded
{
    Ini ini;
};

CGeneralINI::CGeneralINI(std::string path) : m_path(std::move(path)) {}

CGeneralINI::Status CGeneralINI::ReadFile(const std::string& path, std::string& out, Links links)
{
    return readWholeFile(path, out, links);
}

CGeneralINI::Status CGeneralINI::ReadFileForOwner(const std::string& path, std::string& out, bool& stillOpen)
{
    stillOpen = false;
    return readWholeFile(path, out, Links::Refuse, &stillOpen);
}

CGeneralINI::WriteOutcome CGeneralINI::ReplaceFile(const std::string& path, std::string_view data)
{
    if (data.size() > kMaxFileSize)
        return Status::TooLarge;
    return replaceFile(path, data, false);
}

CGeneralINI::WriteOutcome CGeneralINI::ReplaceFileForOwner(const std::string& path, std::string_view data)
{
    if (data.size() > kMaxFileSize)
        return Status::TooLarge;
    return replaceFile(path, data, true);
}

CGeneralINI::~CGeneralINI() = default;

void CGeneralINI::RemoveLeftTemporaries(const std::string& path, Temporaries which)
{
    const std::string name = nameOf(path);
    DIR* dir = ::opendir(folderOf(path).c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<std::string_view> writer = temporaryWriter(entry->d_name, name);
        if (!writer || (which == Temporaries::OfGoneWriters && !processGone(*writer)))
            continue;
        struct stat st
        {
        };
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void CGeneralINI::WriteInt(const std::string& section, const std::string& key, std::int32_t value)
{
    const Entry entry{section, key, value};
    WriteInts({&entry, 1});
}

bool CGeneralINI::IsWritableText(std::string_view value)
{
    // A line break would end the line; blanks at either end are not read back; "<<<" opens SimpleIni's
    // lines of many values.
    if (value.starts_with("<<<") || value.size() > kMaxTextSize)
        return false;
    if (!value.empty() &&
        (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
        return false;
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

void CGeneralINI::WriteInts(std::span<const Entry> entries)
{
    std::vector<Change> changes;
    changes.reserve(entries.size());
    for (const Entry& entry : entries) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", entry.value);
        changes.push_back({entry.section, entry.key, std::string(text)});
    }
    WriteChanges(changes);
}

void CGeneralINI::WriteChanges(std::span<const Change> changes)
{
    m_loaded.reset();
    m_writeError = 0;
    // A value that would not read back as it was written is refused before anything is touched.
    for (const Change& change : changes) {
        if (change.value && !IsWritableText(*change.value)) {
            m_status = Status::WriteFailed;
            m_writeError = EINVAL;
            return;
        }
    }
    // A link is left alone, and so is the file it points at: the settings are never written through one.
    struct stat st
    {
    };
    if (::lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Said as what it leads to when that is no file at all, as a read would say it.
        if (::stat(m_path.c_str(), &st) != 0)
            m_status = statusOfError(m_path, errno);
        else
            m_status = S_ISREG(st.st_mode) ? Status::Link : Status::NotRegularFile;
        return;
    }
    // The lock is held from the read to the rename, so another writer's update is either read here
    // or made after this one, never lost.
    const FolderLock lock(folderOf(m_path));
    if (!lock.locked()) {
        m_status = Status::WriteFailed;
        m_writeError = EWOULDBLOCK;
        return;
    }
    std::string old;
    // Only a readable regular file, or nothing, is replaced: a file that is there but cannot be read
    // would lose its content, and anything else is not ours to replace.
    m_status = readWholeFile(m_path, old, Links::Refuse);
    if (m_status == Status::Missing)
        m_status = Status::Ok;
    if (m_status != Status::Ok)
        return;
    m_status = Status::WriteFailed;

    auto [kept, trailingComments] = splitTrailingComments(old);
    Ini ini;
    if (ini.LoadData(withoutUnclosedSectionLines(kept)) < 0)
        return;
    for (const Change& change : changes) {
        if (!change.value) {
            // Every line of the key, and its section when that leaves it empty.
            ini.Delete(change.section.c_str(), change.key.c_str(), /*removeEmpty*/ true);
            continue;
        }
        if (ini.SetValue(change.section.c_str(), change.key.c_str(), change.value->c_str(), nullptr,
                         /*forceReplace*/ true) < 0)
            return;
    }

    std::string saved;
    if (ini.Save(saved) < 0)
        return;
    // SimpleIni puts blank lines between sections; the file has one line per section or key.
    std::string content;
    content.reserve(saved.size() + 64);
    std::string_view rest(saved);
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        if (isBlank(line))
            continue;
        content.append(line).push_back('\n');
    }
    for (std::string_view comment : trailingComments)
        content.append(comment).push_back('\n');
    // A UTF-8 signature stays. One is also put before content that starts with those bytes (a key
    // named so), as the next read would otherwise take them for the signature and drop them.
    if (old.starts_with(kSignature) || content.starts_with(kSignature))
        content.insert(0, kSignature);

    // A file that would not be read back is not written.
    if (content.size() > kMaxFileSize) {
        m_status = Status::TooLarge;
        return;
    }
    const WriteOutcome outcome = replaceFileLocked(m_path, content, lock.held());
    m_status = outcome.status;
    m_writeError = outcome.error;
}

const CGeneralINI::Loaded& CGeneralINI::loaded() const
{
    if (!m_loaded) {
        m_loaded = std::make_unique<Loaded>();
        std::string data;
        m_status = readWholeFile(m_path, data, Links::Follow);
        if (m_status == Status::Ok && m_loaded->ini.LoadData(withoutUnclosedSectionLines(data)) < 0)
            m_status = Status::Unreadable;
        if (m_status != Status::Ok)
            m_loaded->ini.Reset();
    }
    return *m_loaded;
}

std::int32_t CGeneralINI::ReadInt(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue) const
{
    const char* value = loaded().ini.GetValue(section.c_str(), key.c_str(), nullptr);
    return value == nullptr ? defaultValue : parseProfileInt(value, defaultValue);
}

std::optional<std::string> CGeneralINI::ReadString(const std::string& section, const std::string& key) const
{
    const char* value = loaded().ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::vector<std::pair<std::string, std::string>> CGeneralINI::ReadSection(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    const auto* keys = loaded().ini.GetSection(section.c_str());
    if (keys == nullptr)
        return entries;
    // The section keeps its keys sorted by name; each remembers its place in the file.
    std::vector<std::pair<int, std::pair<std::string, std::string>>> placed;
    placed.reserve(keys->size());
    for (const auto& [key, value] : *keys)
        placed.push_back({key.nOrder, {key.pItem, value}});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.reserve(placed.size());
    for (auto& [order, entry] : placed)
        entries.push_back(std::move(entry));
    return entries;
}
