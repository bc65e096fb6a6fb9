// The keeper between the boards and the file: what a start finds, when it writes, a write that fails,
// and 200 kills at random moments while a board changes as fast as keys come, each leaving a whole file.
#include "session/SessionKeeper.h"

#include "boards/engine/BuyodoBoard.h"
#include "boards/engine/HyulpoongBoard.h"
#include "settings/engine/CGeneralINI.h"
#include "settings/engine/CPreference.h"
#include "tests/boards/BoardFakes.h"
#include "tests/settings/WorkingDirectory.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vek::test {
namespace {

namespace fs = std::filesystem;
using vektest::readFile;
using vektest::writeFile;

constexpr std::int64_t kNoon = 1765800000; // 2025-12-15 12:00:00 UTC

LocalTimeReading readingAt(std::int64_t epoch)
{
    LocalTimeReading reading;
    reading.ok = true;
    reading.dayNumber = epoch / 86400;
    reading.hour = int(epoch % 86400 / 3600);
    reading.minute = int(epoch % 3600 / 60);
    reading.second = int(epoch % 60);
    reading.epoch = epoch;
    return reading;
}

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

struct FoundCase
{
    const char* name;
    std::function<void(const std::string& path)> make;
    bool restored;
    bool noted;
};

class SessionKeeperLoadTest : public vektest::InTempWorkingDirectory,
                              public ::testing::WithParamInterface<FoundCase>
{
};

const char* const kWhole = "[VekTimerSession]\nVersion=1\nTab=1\nWindow=10,20\n[Hyulpoong]\nMinusTen=0\n"
                           "Slot=5,1765800600,0\n[Buyodo]\nMinusTen=0\nKilled=4\n[End]\n";

TEST_P(SessionKeeperLoadTest, RestoresAWholeFileOnlyAndSaysWhyNot)
{
    const std::string path = (dir() / SessionKeeper::kFileName).string();
    GetParam().make(path);
    SessionKeeper keeper(path);
    keeper.load();
    EXPECT_EQ(keeper.restored().has_value(), GetParam().restored);
    EXPECT_EQ(!keeper.loadNote().empty(), GetParam().noted) << keeper.loadNote();
    EXPECT_EQ(keeper.loadNote().find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionKeeperLoadTest,
    ::testing::Values(
        FoundCase{"Missing", [](const std::string&) {}, false, false},
        FoundCase{"Whole", [](const std::string& p) { writeFile(p, kWhole); }, true, false},
        FoundCase{"CutInTheMiddle",
                  [](const std::string& p) { writeFile(p, std::string(kWhole).substr(0, 70)); }, false, true},
        FoundCase{"Empty", [](const std::string& p) { writeFile(p, ""); }, false, true},
        FoundCase{"Garbage", [](const std::string& p) { writeFile(p, std::string(5000, '\xff')); }, false,
                  true},
        FoundCase{"TheSettingsFile",
                  [](const std::string& p) { writeFile(p, "[WINDOW]\nIsMostTop=1\n[MOUSE]\nIsUse=1\n"); },
                  false, true},
        FoundCase{"AFolder", [](const std::string& p) { fs::create_directory(p); }, false, true},
        FoundCase{"AFifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false,
                  true},
        FoundCase{"TooLarge",
                  [](const std::string& p) { writeFile(p, std::string(kWhole) + std::string(1 << 20, '#')); },
                  false, true}),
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
    keeper.attach(&b.hyulpoong, &b.buyodo);
    keeper.flush();
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(fs::exists(path()));

    b.hyulpoong.clickSlot(5);
    keeper.flush();
    EXPECT_EQ(writes, 1);
    auto read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->hyulpoong.running, (std::vector<SessionSlot>{{5, kNoon + 899, 0}}));

    keeper.setTab(Session::kBuyodoTab);
    keeper.setTab(Session::kBuyodoTab);
    keeper.noteWindowPlace({5, 6});
    keeper.flush();
    EXPECT_EQ(writes, 2) << "the same tab twice, and a place only noted";
    b.buyodo.clickSlot(1); // 빙백신조 killed: 폭열신조 starts
    keeper.setWindowPlace({30, 40});
    keeper.flush();
    read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->tab, Session::kBuyodoTab);
    EXPECT_EQ(read->window, (WindowPlace{30, 40}));
    EXPECT_EQ(read->buyodo.killed, std::vector<int>{1});
    EXPECT_EQ(read->buyodo.running, (std::vector<SessionSlot>{{4, kNoon + 899, 0}}));

    b.hyulpoong.clickReset();
    keeper.flush();
    read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->hyulpoong.running.empty()) << "a reset clears the file's slots too";
    EXPECT_FALSE(read->hyulpoong.alarmOwedSince.has_value());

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
    keeper.attach(&b.hyulpoong, &b.buyodo);
    keeper.setTab(Session::kHyulpoongTab + 1);
    keeper.flush();
    EXPECT_FALSE(keeper.lastWriteOk());
    EXPECT_EQ(readFile(path()), kWhole);

    failing = false;
    keeper.setTab(Session::kBuyodoTab); // the same tab: still written, as the last write failed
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
        keeper.attach(&b.hyulpoong, &b.buyodo);
        b.hyulpoong.clickSlot(1);
        b.hyulpoong.clickSlot(2);
        b.hyulpoong.clickSlot(3);
    }
    const auto read = parseSession(readFile(path()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->hyulpoong.running.size(), 3u);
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
            keeper.attach(&b.hyulpoong, &b.buyodo);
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
