// Whatever sits at the settings path, the start goes on at once: anything but a regular file of at most
// 1 MiB is not read, its defaults are used, the record says why, and a save leaves it as it is.

#include "core/settings/CGeneralINI.h"
#include "core/settings/CPreference.h"
#include "tests/settings/WorkingDirectory.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using vektest::describe;
using vektest::listFolder;
using vektest::readFile;
using vektest::writeFile;

namespace {

const std::string kFile = CPreference::kFileName;
constexpr std::size_t kLimit = CGeneralINI::kMaxFileSize;

// Runs fn in a child process and returns what it returned, or nothing when it did not finish within
// the limit; the child is then killed, so a read that blocks fails the test instead of hanging it.
std::optional<std::string> runWithin(std::chrono::milliseconds limit, const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        const std::string out = fn();
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string out;
    bool finished = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, int(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        out.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

std::string fieldsText(const CPreference& p)
{
    return std::to_string(p.mostTop) + "," + std::to_string(p.backgroundTransparent) + "," +
           std::to_string(p.transparencyRate) + "," + std::to_string(p.alarmOn) + "," +
           std::to_string(p.alarmKind) + "," + std::to_string(p.mouseOn);
}

// The values every readable fixture holds, and what a load gives without them.
const std::string kSettings = "[WINDOW]\nIsMostTop=0\n[BACKGROUND]\nIsVisible=0\nTransparencyRate=100\n"
                              "[ALRAM]\nIsUse=0\nKindOf=7\n[MOUSE]\nIsUse=0\n";
const std::string kFromFile = "0,0,100,0,7,0";
const std::string kDefaults = "1,1,100,1,1,1";

// The settings padded with a section of filler to exactly `size` bytes.
std::string padded(const std::string& settings, std::size_t size)
{
    const std::string head = settings + "[PAD]\nFill=";
    return head + std::string(size - head.size() - 1, 'x') + "\n";
}

void makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the socket's name stays
}

const char* const kNotRegularLoad = "설정 파일이 일반 파일이 아니어서 읽지 않았습니다. 기본값을 씁니다.";
const char* const kNotRegularSave = "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다.";
const char* const kTooLargeLoad = "설정 파일이 1 MB보다 커서 읽지 않았습니다. 기본값을 씁니다.";
const char* const kTooLargeSave = "설정 파일이 1 MB를 넘어서 저장하지 않았습니다.";
const char* const kDanglingLoad = "설정 파일 링크가 가리키는 파일이 없어서 읽지 않았습니다. 기본값을 씁니다.";
const char* const kDanglingSave = "설정 파일 링크가 가리키는 파일이 없어서 저장하지 않았습니다.";
const char* const kLinkSave = "설정 파일이 심볼릭 링크라서 저장하지 않았습니다. 링크가 가리키는 파일을 "
                              "--settings로 지정하면 그 파일에 저장합니다.";
const char* const kUnreadableLoad = "설정 파일을 읽을 수 없습니다. 기본값을 씁니다.";
const char* const kUnreadableSave = "설정 파일을 읽을 수 없어서 저장하지 않았습니다.";

struct OddFileCase
{
    const char* name;
    std::function<void(const std::filesystem::path& folder)> make;
    std::string loaded; // fields after a load
    const char* loadNote;
    const char* saveNote;      // a save is written exactly when this is empty
    bool unprivileged = false; // load and save as a user without root's right to read anything
};

const OddFileCase kCases[] = {
    {"Regular", [](auto&) { writeFile(kFile, kSettings); }, kFromFile, "", ""},
    {"Missing", [](auto&) {}, kDefaults, "", ""},
    {"LinkToARegularFile",
     [](auto&) {
         writeFile("real.ini", kSettings);
         std::filesystem::create_symlink("real.ini", kFile);
     },
     kFromFile, "", kLinkSave},
    {"ExactlyAtTheLimit", [](auto&) { writeFile(kFile, padded(kSettings, kLimit)); }, kFromFile, "", ""},
    {"AtTheLimitASaveWouldOutgrow",
     [](auto&) {
         std::string settings = kSettings;
         settings.replace(settings.find("=100"), 4, "=5");
         writeFile(kFile, padded(settings, kLimit)); // the save's 42 is one byte longer than 5
     },
     "0,0,5,0,7,0", "", kTooLargeSave},
    {"OneByteOverTheLimit", [](auto&) { writeFile(kFile, padded(kSettings, kLimit + 1)); }, kDefaults,
     kTooLargeLoad, kTooLargeSave},
    {"SparseGigabyte",
     [](auto&) {
         writeFile(kFile, kSettings);
         ASSERT_EQ(::truncate(kFile.c_str(), off_t(1) << 30), 0);
     },
     kDefaults, kTooLargeLoad, kTooLargeSave},
    {"Fifo", [](auto&) { ASSERT_EQ(::mkfifo(kFile.c_str(), 0600), 0); }, kDefaults, kNotRegularLoad,
     kNotRegularSave},
    {"Folder", [](auto&) { std::filesystem::create_directory(kFile); }, kDefaults, kNotRegularLoad,
     kNotRegularSave},
    {"LinkToAnEndlessDevice", [](auto&) { std::filesystem::create_symlink("/dev/zero", kFile); }, kDefaults,
     kNotRegularLoad, kNotRegularSave},
    {"Socket", [](auto&) { makeSocket(kFile); }, kDefaults, kNotRegularLoad, kNotRegularSave},
    {"LinksInACircle",
     [](auto&) {
         std::filesystem::create_symlink("other.ini", kFile);
         std::filesystem::create_symlink(kFile, "other.ini");
     },
     kDefaults, kNotRegularLoad, kNotRegularSave},
    {"DanglingLink", [](auto&) { std::filesystem::create_symlink("gone.ini", kFile); }, kDefaults,
     kDanglingLoad, kDanglingSave},
    {"Unreadable",
     [](const std::filesystem::path& folder) {
         writeFile(kFile, kSettings);
         ASSERT_EQ(::chmod(kFile.c_str(), 0), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
     },
     kDefaults, kUnreadableLoad, kUnreadableSave, true},
};

void PrintTo(const OddFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class OddSettingsFileTest : public vektest::InTempWorkingDirectory,
                            public ::testing::WithParamInterface<OddFileCase>
{
protected:
    // Runs the step in a child that must be done within a second, as the player's own account when the
    // case asks for it.
    std::string within1s(const std::function<std::string()>& step)
    {
        const bool unprivileged = GetParam().unprivileged && ::geteuid() == 0;
        const auto out = runWithin(std::chrono::seconds(1), [&] {
            if (unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            return step();
        });
        EXPECT_TRUE(out.has_value()) << "did not finish within a second";
        return out.value_or("(blocked)");
    }
};

TEST_P(OddSettingsFileTest, LoadsAtOnceAndSaysWhyTheFileWasNotRead)
{
    GetParam().make(dir());
    const std::string before = describe(kFile);

    const std::string loaded = within1s([] {
        CPreference p;
        p.Load();
        return fieldsText(p) + "|" + p.LoadNote();
    });
    EXPECT_EQ(loaded, GetParam().loaded + "|" + GetParam().loadNote);
    EXPECT_EQ(describe(kFile), before) << "a load changes nothing";
}

TEST_P(OddSettingsFileTest, SavesAtOnceAndLeavesAnythingButARegularFileAsItIs)
{
    GetParam().make(dir());
    const std::string before = describe(kFile);
    const auto folderBefore = listFolder(dir());

    const std::string saved = within1s([] {
        CPreference p;
        p.mostTop = false;
        p.transparencyRate = 42;
        p.alarmKind = 3;
        p.Save();
        return fieldsText(p) + "|" + p.SaveNote();
    });
    // The record keeps what it was given, saved or not.
    EXPECT_EQ(saved, std::string("0,1,42,1,3,1|") + GetParam().saveNote);

    const bool written = std::string(GetParam().saveNote).empty();
    if (written) {
        CPreference p;
        p.Load();
        EXPECT_EQ(fieldsText(p) + "|" + p.LoadNote(), "0,1,42,1,3,1|");
        if (before.starts_with("link")) {
            EXPECT_EQ(describe(kFile), before) << "a link stays a link";
        }
    } else {
        EXPECT_EQ(describe(kFile), before);
        EXPECT_EQ(listFolder(dir()), folderBefore) << "nothing is made beside it";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddSettingsFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
