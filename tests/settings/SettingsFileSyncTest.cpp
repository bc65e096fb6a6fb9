// The settings file reaches the disk before it takes the old file's place: the new content is written
// to a temporary file, that file is synced (fsync), and only then renamed over the settings file, so a
// power cut never leaves a settings file that is empty or half written.
//
// The file calls of this executable are wrapped at link time (tests/settings.cmake: open, write,
// fsync, linkat, rename and their kin) and recorded while a test asks for it; a wrapper can also refuse
// unnamed files (O_TMPFILE), as some filesystems do, to force the named temporary file.
#include "core/settings/CGeneralINI.h"
#include "tests/settings/WorkingDirectory.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

struct Call
{
    enum Op
    {
        Open,
        Write,
        Sync,
        Link,
        Rename,
        Close
    };
    Op op;
    int fd = -1;      // the descriptor acted on, or the one open returned
    std::string from; // the path opened, or the old name of a link or rename
    std::string to;   // the new name of a link or rename
    int flags = 0;    // open's flags
    long result = 0;
    int error = 0;
};

struct Recorder
{
    std::mutex mutex;
    bool on = false;
    bool refuseUnnamed = false;
    std::vector<Call> calls;
};

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

// Records a call made while recording is on; the call's errno is kept for the caller.
void record(Call call, long result)
{
    const int error = errno;
    Recorder& r = recorder();
    {
        std::lock_guard lock(r.mutex);
        if (r.on) {
            call.result = result;
            call.error = result < 0 ? error : 0;
            r.calls.push_back(std::move(call));
        }
    }
    errno = error;
}

bool refusesUnnamed(int flags)
{
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    return r.on && r.refuseUnnamed && (flags & O_TMPFILE) == O_TMPFILE;
}

// The descriptor a link was made from: "/proc/self/fd/N", or the descriptor itself with AT_EMPTY_PATH.
int linkedDescriptor(int olddirfd, const char* oldpath, int flags)
{
    if ((flags & AT_EMPTY_PATH) != 0 && oldpath != nullptr && oldpath[0] == '\0')
        return olddirfd;
    int fd = -1;
    if (oldpath != nullptr && std::sscanf(oldpath, "/proc/self/fd/%d", &fd) == 1)
        return fd;
    return -1;
}

// Rename targets are compared by their last part: renameat may name them relative to a folder.
std::string lastPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromdir, const char* from, int todir, const char* to);
int __real_renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags);
int __real_close(int fd);

#define VEK_WRAP_OPEN(name, real)                                                                            \
    int name(const char* path, int flags, ...)                                                               \
    {                                                                                                        \
        mode_t mode = 0;                                                                                     \
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {                                    \
            va_list args;                                                                                    \
            va_start(args, flags);                                                                           \
            mode = va_arg(args, mode_t);                                                                     \
            va_end(args);                                                                                    \
        }                                                                                                    \
        int fd = -1;                                                                                         \
        if (refusesUnnamed(flags))                                                                           \
            errno = EOPNOTSUPP;                                                                              \
        else                                                                                                 \
            fd = real(path, flags, mode);                                                                    \
        record({Call::Open, fd, path, {}, flags}, fd);                                                       \
        return fd;                                                                                           \
    }

VEK_WRAP_OPEN(__wrap_open, __real_open)
VEK_WRAP_OPEN(__wrap_open64, __real_open64)

ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    const ssize_t n = __real_write(fd, data, size);
    record({Call::Write, fd, {}, {}}, n);
    return n;
}

int __wrap_fsync(int fd)
{
    const int result = __real_fsync(fd);
    record({Call::Sync, fd, {}, {}}, result);
    return result;
}

int __wrap_fdatasync(int fd)
{
    const int result = __real_fdatasync(fd);
    record({Call::Sync, fd, {}, {}}, result);
    return result;
}

int __wrap_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    const int result = __real_linkat(olddirfd, oldpath, newdirfd, newpath, flags);
    record({Call::Link, linkedDescriptor(olddirfd, oldpath, flags), oldpath, newpath}, result);
    return result;
}

int __wrap_rename(const char* from, const char* to)
{
    const int result = __real_rename(from, to);
    record({Call::Rename, -1, from, to}, result);
    return result;
}

int __wrap_renameat(int fromdir, const char* from, int todir, const char* to)
{
    const int result = __real_renameat(fromdir, from, todir, to);
    record({Call::Rename, -1, from, to}, result);
    return result;
}

int __wrap_renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags)
{
    const int result = __real_renameat2(fromdir, from, todir, to, flags);
    record({Call::Rename, -1, from, to}, result);
    return result;
}

int __wrap_close(int fd)
{
    const int result = __real_close(fd);
    record({Call::Close, fd, {}, {}}, result);
    return result;
}
} // extern "C"

namespace {

// Records the wrapped calls while it lives.
class Recording
{
public:
    explicit Recording(bool refuseUnnamed)
    {
        Recorder& r = recorder();
        std::lock_guard lock(r.mutex);
        r.calls.clear();
        r.refuseUnnamed = refuseUnnamed;
        r.on = true;
    }
    ~Recording() { stop(); }
    std::vector<Call> stop()
    {
        Recorder& r = recorder();
        std::lock_guard lock(r.mutex);
        r.on = false;
        r.refuseUnnamed = false;
        return std::exchange(r.calls, {});
    }
};

// The calls one to a line, numbered, paths shown relative to the test's folder.
std::string describe(const std::vector<Call>& calls, const std::string& folder)
{
    const auto shown = [&](const std::string& path) {
        if (path == folder)
            return std::string("<folder>");
        return path.starts_with(folder + "/") ? path.substr(folder.size() + 1) : path;
    };
    std::string out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        std::string line = "  #" + std::to_string(i) + " ";
        switch (c.op) {
        case Call::Open:
            line += "open(" + shown(c.from) + ((c.flags & O_TMPFILE) == O_TMPFILE ? ", O_TMPFILE" : "") +
                    ((c.flags & O_CREAT) != 0 ? ", O_CREAT" : "") + ")";
            break;
        case Call::Write:
            line += "write(" + std::to_string(c.fd) + ")";
            break;
        case Call::Sync:
            line += "fsync(" + std::to_string(c.fd) + ")";
            break;
        case Call::Link:
            line += "linkat(" + shown(c.from) + " [fd " + std::to_string(c.fd) + "] -> " + shown(c.to) + ")";
            break;
        case Call::Rename:
            line += "rename(" + shown(c.from) + " -> " + shown(c.to) + ")";
            break;
        case Call::Close:
            line += "close(" + std::to_string(c.fd) + ")";
            break;
        }
        line += " = " + std::to_string(c.result);
        if (c.result < 0)
            line += std::string(" (") + std::strerror(c.error) + ")";
        out += line + "\n";
    }
    return out;
}

// Checks, in the recorded calls, that the file renamed over `target` was written through a descriptor
// of the expected kind (an unnamed file given a name by linkat, or a named file made by open) and that
// this descriptor was synced after its last write and before the rename. What is wrong, or "".
std::string checkSyncedBeforeRename(const std::vector<Call>& calls, const std::string& target, bool unnamed)
{
    const auto done = [&](std::size_t i) { return calls[i].result >= 0; };
    std::size_t rename = calls.size();
    for (std::size_t i = calls.size(); i-- > 0;) {
        if (calls[i].op == Call::Rename && done(i) && lastPart(calls[i].to) == lastPart(target)) {
            rename = i;
            break;
        }
    }
    if (rename == calls.size())
        return "nothing was renamed over the settings file";
    const std::string temp = calls[rename].from;

    // Where the renamed file's name came from, and the descriptor its content was written through.
    std::size_t named = calls.size();
    for (std::size_t i = rename; i-- > 0;) {
        const Call& c = calls[i];
        if (done(i) &&
            ((c.op == Call::Link && lastPart(c.to) == lastPart(temp)) ||
             (c.op == Call::Open && (c.flags & O_CREAT) != 0 && lastPart(c.from) == lastPart(temp)))) {
            named = i;
            break;
        }
    }
    if (named == calls.size())
        return "the file renamed over the settings file, " + temp +
               ", was made by no recorded open or linkat";
    const bool wasUnnamed = calls[named].op == Call::Link;
    if (wasUnnamed != unnamed) {
        return unnamed
                   ? "the new file was a named temporary file, where an unnamed one (O_TMPFILE) was expected"
                   : "the new file was an unnamed file (O_TMPFILE), which was meant to be refused";
    }
    const int fd = calls[named].fd;
    if (fd < 0)
        return "the temporary file was linked from no descriptor that can be told";
    std::size_t opened = calls.size();
    for (std::size_t i = named + 1; i-- > 0;) {
        if (calls[i].op == Call::Open && calls[i].fd == fd) {
            opened = i;
            break;
        }
    }
    if (opened == calls.size())
        return "descriptor " + std::to_string(fd) + " of the temporary file was opened by no recorded open";
    if (unnamed && (calls[opened].flags & O_TMPFILE) != O_TMPFILE)
        return "descriptor " + std::to_string(fd) + " was not opened as an unnamed file (O_TMPFILE)";

    // The descriptor's life: from its open to its close, or to the rename if it is closed later.
    std::size_t end = rename;
    for (std::size_t i = opened + 1; i < rename; ++i) {
        if (calls[i].op == Call::Close && calls[i].fd == fd) {
            end = i;
            break;
        }
    }
    std::size_t lastWrite = calls.size();
    for (std::size_t i = opened + 1; i < end; ++i) {
        if (calls[i].op == Call::Write && calls[i].fd == fd)
            lastWrite = i;
    }
    if (lastWrite == calls.size())
        return "nothing was written to the temporary file (descriptor " + std::to_string(fd) +
               ") before the rename";
    for (std::size_t i = lastWrite + 1; i < end; ++i) {
        if (calls[i].op == Call::Sync && calls[i].fd == fd && done(i))
            return "";
    }
    std::string what = "the temporary file " + lastPart(temp) + " (descriptor " + std::to_string(fd) +
                       ") was renamed over the settings file (#" + std::to_string(rename) +
                       ") without an fsync after its last write (#" + std::to_string(lastWrite) +
                       "): a power cut can leave the settings file empty or half written";
    for (std::size_t i = rename + 1; i < calls.size(); ++i) {
        if (calls[i].op == Call::Sync) {
            what += "; an fsync came only after the rename (#" + std::to_string(i) + ")";
            break;
        }
    }
    for (std::size_t i = opened + 1; i < lastWrite; ++i) {
        if (calls[i].op == Call::Sync && calls[i].fd == fd) {
            what += "; an fsync came before the last write (#" + std::to_string(i) + ")";
            break;
        }
    }
    return what;
}

struct SyncCase
{
    const char* name;
    bool writeInts;     // through CGeneralINI::WriteInts over an existing file, else ReplaceFile
    bool refuseUnnamed; // the folder takes no unnamed files: the named temporary file is used
};

void PrintTo(const SyncCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsFileSyncTest : public vektest::InTempWorkingDirectory,
                             public ::testing::WithParamInterface<SyncCase>
{
};

TEST_P(SettingsFileSyncTest, TheNewFileIsSyncedBeforeItIsRenamedIntoPlace)
{
    const SyncCase& c = GetParam();
    const std::string folder = dir().string();
    const std::string target = folder + "/vek.ini";
    std::string expected = "[Main]\nKey=7\n";
    if (c.writeInts)
        vektest::writeFile(target, "[Main]\nOld=1\n");

    std::vector<Call> calls;
    {
        Recording recording(c.refuseUnnamed);
        if (c.writeInts) {
            CGeneralINI ini(target);
            const CGeneralINI::Entry entries[] = {{"Main", "Key", 7}, {"Main", "Other", -3}};
            ini.WriteInts(entries);
            EXPECT_EQ(ini.status(), CGeneralINI::Status::Ok);
            expected = "[Main]\nOld=1\nKey=7\nOther=-3\n";
        } else {
            EXPECT_TRUE(CGeneralINI::ReplaceFile(target, expected));
        }
        calls = recording.stop();
    }
    EXPECT_EQ(vektest::readFile(target), expected);
    EXPECT_EQ(vektest::listFolder(folder), std::vector<std::string>{"vek.ini"});

    const std::string log = describe(calls, folder);
    if (c.refuseUnnamed) {
        bool refused = false;
        for (const Call& call : calls)
            refused = refused ||
                      (call.op == Call::Open && (call.flags & O_TMPFILE) == O_TMPFILE && call.result < 0);
        EXPECT_TRUE(refused) << "no unnamed file was asked for, so the refusal tested nothing; calls:\n"
                             << log;
    }
    EXPECT_EQ(checkSyncedBeforeRename(calls, target, !c.refuseUnnamed), "") << "calls:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Paths, SettingsFileSyncTest,
                         ::testing::Values(SyncCase{"ReplaceFileUnnamed", false, false},
                                           SyncCase{"ReplaceFileNamed", false, true},
                                           SyncCase{"WriteIntsUnnamed", true, false},
                                           SyncCase{"WriteIntsNamed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
