// The keeper between the boards and the file: what a start finds, when it writes, a write that fails,
// and 200 kills at random moments while a board changes as fast as keys come, each leaving a whole file.
#include "core/session/SessionKeeper.h"

#include "core/settings/CGeneralINI.h"
#include "core/settings/CPreference.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"
#include "tests/settings/WorkingDirectory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vek::test {
namespace {

namespace fs = std::filesystem;

// The built-in boards' tabs: the settings page's, then theirs.
constexpr int kHyulpoongTab = 1;
constexpr int kBuyodoTab = 2;
using vektest::describe;
using vektest::readFile;
using vektest::writeFile;

constexpr std::int64_t kNoon = 1765800000; // 2025-12-15 12:00:00 UTC

// Two boards on one fake clock, their pages shown and their pulse counters past a quick press.
struct Boards
{
    Boards()
    {
        time.set(readingAt(kNoon));
        for (Board* board : {static_cast<Board*>(&hyulpoong), static_cast<Board*>(&buyodo)}) {
            board->setUpPage();
            board->setPageVisible(true);
            board->clockPass();
            board->pulsePasses(100);
        }
    }
    RecordingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard hyulpoong{display, time, display, display};
    BuyodoBoard buyodo{display, time, display, display};
};

class SessionKeeperTest : public vektest::InTempWorkingDirectory
{
protected:
    std::string path() const { return (dir() / SessionKeeper::kFileName).string(); }
};

TEST_F(SessionKeeperTest, LivesBesideTheSettingsFile)
{
    EXPECT_EQ(fs::path(CPreference::pathInFolder(SessionKeeper::kFileName)).parent_path(),
              fs::path(CPreference::filePath()).parent_path());
    // A settings file named on the command line takes the session file along to its folder.
    for (const std::string& chosen :
         {std::string("profiles/second.ini"), (dir() / "a" / "b.ini").string(), std::string("/third.ini")}) {
        CPreference::SetPathOverride(chosen);
        EXPECT_EQ(fs::path(CPreference::pathInFolder(SessionKeeper::kFileName)).parent_path(),
                  fs::path(CPreference::filePath()).parent_path())
            << chosen;
    }
    CPreference::SetPathOverride("");
    EXPECT_EQ(CPreference::pathInFolder("x"), (dir() / "x").string());
}

// What a start does with what it finds in the file's place.
enum class Fate
{
    Nothing,   // no file: a fresh start, written at the first change
    Restored,  // a whole session: taken back
    KeptAside, // a regular file that is not one: renamed to a name of its own, a fresh file in its place
    LeftAlone  // anything else: not touched, the session kept in memory only
};

struct FoundCase
{
    const char* name;
    std::function<void(const std::string& path)> make;
    Fate fate;
};

class SessionKeeperLoadTest : public vektest::InTempWorkingDirectory,
                              public ::testing::WithParamInterface<FoundCase>
{
};

const char* const kWhole = "[VekTimerSession]\nVersion=1\nTab=1\nWindow=10,20\n[Hyulpoong]\nMinusTen=0\n"
                           "Slot=5,1765800600,0\n[Buyodo]\nMinusTen=0\nKilled=4\n[End]\n";

// The names in the folder that a start kept an unreadable session file under.
std::vector<std::string> keptAside(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : vektest::listFolder(folder)) {
        if (name.rfind(std::string(SessionKeeper::kFileName) + ".unreadable-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

TEST_P(SessionKeeperLoadTest, RestoresAWholeFileOnlyAndNeverReplacesAnotherWithoutAWord)
{
    const std::string path = (dir() / SessionKeeper::kFileName).string();
    GetParam().make(path);
    const std::string found = describe(path);
    // What a link points at must come through every write unchanged.
    const std::string outside = (dir() / "outside.txt").string();
    const std::string outsideBefore = describe(outside);

    Boards b;
    {
        SessionKeeper keeper(path);
        keeper.load();
        const Fate fate = GetParam().fate;
        EXPECT_EQ(keeper.restored().has_value(), fate == Fate::Restored);
        EXPECT_EQ(keeper.loadNote().empty(), fate == Fate::Nothing || fate == Fate::Restored)
            << keeper.loadNote();
        EXPECT_EQ(keeper.loadNote().find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(keeper.inMemoryOnly(), fate == Fate::LeftAlone);

        const std::vector<std::string> aside = keptAside(dir());
        if (fate == Fate::KeptAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(describe((dir() / aside[0]).string()), found) << "kept whole";
            EXPECT_NE(keeper.loadNote().find(aside[0]), std::string::npos) << "the note names it";
            EXPECT_EQ(describe(path), "nothing");
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(describe(path), found);
        }

        // A change is written unless something that must stay is in the file's place.
        keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
        b.hyulpoong.clickSlot(3);
        keeper.setWindowPlace({7, 8});
        keeper.flush();
        if (fate == Fate::LeftAlone) {
            EXPECT_EQ(describe(path), found) << "left as it was";
        } else {
            const auto written = parseSession(readFile(path));
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->window, (WindowPlace{7, 8}));
        }
        EXPECT_EQ(keeper.writeNote(), "") << "nothing failed: nothing was tried or it was written";
        keeper.attach({});
    }
    EXPECT_EQ(describe(outside), outsideBefore) << "what a link points at is never written";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionKeeperLoadTest,
    ::testing::Values(
        FoundCase{"Missing", [](const std::string&) {}, Fate::Nothing},
        FoundCase{"Whole", [](const std::string& p) { writeFile(p, kWhole); }, Fate::Restored},
        FoundCase{"CutInTheMiddle",
                  [](const std::string& p) { writeFile(p, std::string(kWhole).substr(0, 70)); },
                  Fate::KeptAside},
        FoundCase{"Empty", [](const std::string& p) { writeFile(p, ""); }, Fate::KeptAside},
        FoundCase{"Garbage", [](const std::string& p) { writeFile(p, std::string(5000, '\xff')); },
                  Fate::KeptAside},
        FoundCase{"TheSettingsFile",
                  [](const std::string& p) { writeFile(p, "[WINDOW]\nIsMostTop=1\n[MOUSE]\nIsUse=1\n"); },
                  Fate::KeptAside},
        FoundCase{"ALaterVersion",
                  [](const std::string& p) { writeFile(p, "[VekTimerSession]\nVersion=2\n[End]\n"); },
                  Fate::KeptAside},
        FoundCase{"TooLarge",
                  [](const std::string& p) { writeFile(p, std::string(kWhole) + std::string(1 << 20, '#')); },
                  Fate::KeptAside},
        FoundCase{"AFolder", [](const std::string& p) { fs::create_directory(p); }, Fate::LeftAlone},
        FoundCase{"AFifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                  Fate::LeftAlone},
        FoundCase{"ALinkToAnotherFile",
                  [](const std::string& p) {
                      writeFile(fs::path(p).parent_path() / "outside.txt", "the player's notes\n");
                      fs::create_symlink("outside.txt", p);
                  },
                  Fate::LeftAlone},
        FoundCase{"ALinkToAWholeSession",
                  [](const std::string& p) {
                      writeFile(fs::path(p).parent_path() / "outside.txt", kWhole);
                      fs::create_symlink(fs::path(p).parent_path() / "outside.txt", p);
                  },
                  Fate::LeftAlone},
        FoundCase{"ALinkToNothing", [](const std::string& p) { fs::create_symlink("gone.ini", p); },
                  Fate::LeftAlone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionKeeperTest, TwoUnreadableFilesInOneSecondAreBothKeptAside)
{
    writeFile(path(), "first");
    SessionKeeper first(path());
    first.load();
    writeFile(path(), "second");
    SessionKeeper second(path());
    second.load();
    const std::vector<std::string> aside = keptAside(dir());
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents;
    for (const std::string& name : aside)
        contents.push_back(readFile(dir() / name));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// A write that fails says why, in one line for the player, until a write succeeds again.
struct WriteFailureCase
{
    const char* name;
    // Puts the failure in place: either in the folder, or as what the write function answers.
    std::function<void(const std::string& path)> make;
    CGeneralINI::WriteOutcome answer; // Ok: the real write runs
    const char* reason;
};

class SessionWriteFailureTest : public vektest::InTempWorkingDirectory,
                                public ::testing::WithParamInterface<WriteFailureCase>
{
};

TEST_P(SessionWriteFailureTest, IsToldWithItsReasonAndClearedByTheNextGoodWrite)
{
    const std::string path = (dir() / SessionKeeper::kFileName).string();
    std::atomic<bool> failing{true};
    Boards b; // outlives the keeper, which it is attached to
    SessionKeeper keeper(path, [&](const std::string& p, std::string_view data) {
        if (failing && !GetParam().answer.ok())
            return GetParam().answer;
        return CGeneralINI::ReplaceFile(p, data);
    });
    std::mutex heardMutex;
    std::vector<std::string> heard;
    keeper.setWriteNoteListener([&](const std::string& note) {
        std::lock_guard lock(heardMutex);
        heard.push_back(note);
    });
    keeper.load();
    keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
    GetParam().make(path);
    const std::string placed = describe(path);

    b.hyulpoong.clickSlot(2);
    keeper.flush();
    const std::string note = keeper.writeNote();
    EXPECT_NE(note.find("세션을 저장하지 못했습니다"), std::string::npos) << note;
    EXPECT_NE(note.find(GetParam().reason), std::string::npos) << note;
    EXPECT_EQ(describe(path), placed) << "what is in the file's place stays";
    b.hyulpoong.clickSlot(4);
    keeper.flush();
    {
        std::lock_guard lock(heardMutex);
        EXPECT_EQ(heard, std::vector<std::string>{note}) << "told once, not at every failed write";
    }

    // The player mends it: the next change is written and the note goes.
    failing = false;
    if (placed != "nothing" && !placed.starts_with("file")) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    b.hyulpoong.clickSlot(6);
    keeper.flush();
    EXPECT_EQ(keeper.writeNote(), "");
    const auto written = parseSession(readFile(path));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->board("hyulpoong").running.size(), 3u);
    std::lock_guard lock(heardMutex);
    EXPECT_EQ(heard, (std::vector<std::string>{note, ""}));
    keeper.setWriteNoteListener({});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionWriteFailureTest,
    ::testing::Values(WriteFailureCase{"DiskFull",
                                       [](const std::string&) {},
                                       {CGeneralINI::Status::WriteFailed, ENOSPC},
                                       "디스크가 가득 찼습니다"},
                      WriteFailureCase{"ReadOnlyDisk",
                                       [](const std::string&) {},
                                       {CGeneralINI::Status::WriteFailed, EROFS},
                                       "읽기 전용 디스크입니다"},
                      WriteFailureCase{"NoPermission",
                                       [](const std::string&) {},
                                       {CGeneralINI::Status::WriteFailed, EACCES},
                                       "폴더에 쓸 권한이 없습니다"},
                      WriteFailureCase{"AFolderPutInItsPlace",
                                       [](const std::string& p) { fs::create_directory(p); },
                                       {},
                                       "일반 파일이 아닌 것"},
                      WriteFailureCase{"AFifoPutInItsPlace",
                                       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                                       {},
                                       "일반 파일이 아닌 것"},
                      WriteFailureCase{"ALinkPutInItsPlace",
                                       [](const std::string& p) {
                                           writeFile(fs::path(p).parent_path() / "outside.txt",
                                                     "the player's notes\n");
                                           fs::create_symlink("outside.txt", p);
                                       },
                                       {},
                                       "심볼릭 링크"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionKeeperTest, WritesWhatChangedOnceAndNothingWhenNothingDid)
{
    std::atomic<int> writes{0};
    Boards b;
    SessionKeeper keeper(path(), [&](const std::string& p, std::string_view data) {
        ++writes;
        return CGeneralINI::ReplaceFile(p, data);
    });
    keeper.load();
    keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
    keeper.flush();
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(fs::exists(path()));

    b.hyulpoong.clickSlot(5);
    keeper.flush();
    EXPECT_EQ(writes, 1);
    auto read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->board("hyulpoong").running, (std::vector<SessionSlot>{{5, kNoon + 899, 0}}));

    keeper.setTab(kBuyodoTab);
    keeper.setTab(kBuyodoTab);
    keeper.noteWindowPlace({5, 6});
    keeper.flush();
    EXPECT_EQ(writes, 2) << "the same tab twice, and a place only noted";
    b.buyodo.clickSlot(1); // 빙백신조 killed: 폭열신조 starts
    keeper.setWindowPlace({30, 40});
    keeper.flush();
    read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->tab, kBuyodoTab);
    EXPECT_EQ(read->window, (WindowPlace{30, 40}));
    EXPECT_EQ(read->board("buyodo").killed, std::vector<int>{1});
    EXPECT_EQ(read->board("buyodo").running, (std::vector<SessionSlot>{{4, kNoon + 899, 0}}));

    b.hyulpoong.clickReset();
    keeper.flush();
    read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->board("hyulpoong").running.empty()) << "a reset clears the file's slots too";
    EXPECT_FALSE(read->board("hyulpoong").alarmOwedSince.has_value());

    // A file found at start counts as written: taking it back changes nothing to write.
    const int before = writes;
    SessionKeeper next(path(), [&](const std::string& p, std::string_view data) {
        ++writes;
        return CGeneralINI::ReplaceFile(p, data);
    });
    next.load();
    ASSERT_TRUE(next.restored().has_value());
    next.setTab(next.restored()->tab);
    next.flush();
    EXPECT_EQ(writes, before);
}

TEST_F(SessionKeeperTest, AFailedWriteKeepsTheOldFileAndIsTriedAgainAtTheNextChange)
{
    writeFile(path(), kWhole);
    bool failing = true;
    std::vector<std::string> tried;
    Boards b;
    SessionKeeper keeper(path(), [&](const std::string& p, std::string_view data) {
        tried.emplace_back(data);
        return !failing && CGeneralINI::ReplaceFile(p, data);
    });
    keeper.load();
    keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
    keeper.setTab(kHyulpoongTab + 1);
    keeper.flush();
    EXPECT_FALSE(keeper.lastWriteOk());
    EXPECT_EQ(readFile(path()), kWhole);

    failing = false;
    keeper.setTab(kBuyodoTab); // the same tab: still written, as the last write failed
    keeper.flush();
    EXPECT_TRUE(keeper.lastWriteOk());
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_EQ(readFile(path()), tried.back());
}

TEST_F(SessionKeeperTest, AKeeperGoneFlushesItsLastChange)
{
    Boards b;
    {
        SessionKeeper keeper(path());
        keeper.load();
        keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
        b.hyulpoong.clickSlot(1);
        b.hyulpoong.clickSlot(2);
        b.hyulpoong.clickSlot(3);
    }
    const auto read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->board("hyulpoong").running.size(), 3u);
    b.hyulpoong.clickSlot(4); // no keeper listens any more
}

// A child process presses keys as fast as it can, every change written through the real writer; the
// parent kills it (SIGKILL) at a random moment, 200 times, and after every kill the file is whole.
TEST_F(SessionKeeperTest, TwoHundredKillsAtRandomMomentsEachLeaveAWholeFile)
{
    std::mt19937 random(20251215);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    const auto temporaries = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir()))
            count += entry.path().filename().string().rfind(std::string(SessionKeeper::kFileName) + ".tmp.",
                                                            0) == 0;
        return count;
    };
    int cutShort = 0;
    int changes = 0;
    std::string previous;
    pid_t lastChild = 0;
    for (int kill = 0; kill < 200; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Boards b;
            SessionKeeper keeper(path());
            keeper.load();
            keeper.attach({{"hyulpoong", &b.hyulpoong}, {"buyodo", &b.buyodo}});
            // The kill falls among the presses, not into the start: the first write is done.
            b.hyulpoong.OnHookKey(keyPress(vk::kNumpad1 + unsigned(kill) % 9));
            keeper.flush();
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            for (unsigned n = unsigned(kill);; ++n) {
                b.hyulpoong.OnHookKey(keyPress(vk::kNumpad1 + n % 9));
                b.buyodo.OnHookKey(keyPress(vk::kNumpad1 + n % 6));
                if (n % 7 == 0)
                    b.hyulpoong.OnHookKey(keyRelease(vk::kSubtract));
                if (n % 31 == 0)
                    keeper.setTab(int(n % 3));
                b.hyulpoong.pulsePasses(20);
                b.buyodo.pulsePasses(20);
            }
        }
        char byte = 0;
        ::close(ready[1]);
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        lastChild = child;
        cutShort += temporaries();
        ASSERT_TRUE(fs::exists(path())) << "after kill " << kill;
        std::string why;
        const std::string now = readFile(path());
        ASSERT_TRUE(parseSession(now, &why).has_value()) << "after kill " << kill << ": " << why;
        changes += now != previous;
        previous = now;
    }

    // The kills fell among writes: the file kept changing. A write is made in an unnamed file and named
    // only just before its rename, so a kill seldom leaves a temporary file; the next write or the
    // next start removes any that is left.
    EXPECT_GT(changes, 100) << "the kills did not fall among writes";
    std::printf("200 kills: the file changed %d times, %d temporary files left\n", changes, cutShort);
    const std::string base = std::string(SessionKeeper::kFileName) + ".tmp.";
    writeFile(dir() / (base + std::to_string(lastChild) + ".7"), "dead");
    writeFile(dir() / (base + std::to_string(::getpid()) + ".7"), "alive");
    writeFile(dir() / (base + "notes"), "not a temporary");
    const std::string last = readFile(path());
    SessionKeeper next(path());
    next.load();
    EXPECT_EQ(temporaries(), 2);
    EXPECT_FALSE(fs::exists(dir() / (base + std::to_string(lastChild) + ".7")));
    EXPECT_TRUE(next.restored().has_value());
    EXPECT_EQ(readFile(path()), last);
}

} // namespace
} // namespace vek::test
