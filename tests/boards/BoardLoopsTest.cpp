// The five loops on real threads: start order and start failures, prompt stop, the pulse loop that
// parks while every counter has reached the threshold, and idle boards whose threads sleep but the
// clocks'. (tests/boards/BoardLoopScheduleTest.cpp has when each pass falls, on virtual time.)
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"
#include "tests/sounds/RecordingAlarmPlayer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

namespace vek::test {
namespace {

using namespace std::chrono_literals;

struct StartFailureCase
{
    const char* name;
    std::set<int> refused;
    std::vector<std::string> reports;
};

class LoopStartTest : public ::testing::TestWithParam<StartFailureCase>
{
};

TEST_P(LoopStartTest, ReportsEachLoopThatCannotStartAndStartsTheRest)
{
    RecordingDisplay display;
    RecordingDisplay errors;
    FakeTimeSource time;
    SelectiveStarter starter(GetParam().refused);
    for (bool buyodo : {false, true}) {
        SCOPED_TRACE(buyodo ? "buyodo" : "hyulpoong");
        starter.asked.clear();
        std::unique_ptr<Board> board;
        if (buyodo)
            board = std::make_unique<BuyodoBoard>(display, time, display, errors, starter);
        else
            board = std::make_unique<HyulpoongBoard>(display, time, display, errors, starter);
        board->pageStart();
        EXPECT_EQ(starter.asked, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(errors.take(), GetParam().reports);
        if (!GetParam().refused.count(1)) {
            EXPECT_TRUE(waitFor([&] { return display.contains("clock 현재 시간 : 12:00:00"); }));
        }
        board->stopLoops();
        display.take();
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, LoopStartTest,
                         ::testing::Values(StartFailureCase{"None", {}, {}},
                                           StartFailureCase{"Clock", {1}, {"error thread 1 Error"}},
                                           StartFailureCase{"State", {2}, {"error thread 2Error"}},
                                           StartFailureCase{"Countdown", {3}, {"error thread 3Error"}},
                                           StartFailureCase{"Summary", {4}, {"error thread 4 Error"}},
                                           StartFailureCase{"Pulse", {5}, {"error thread 5 Error"}},
                                           StartFailureCase{"All",
                                                            {1, 2, 3, 4, 5},
                                                            {"error thread 1 Error", "error thread 2Error",
                                                             "error thread 3Error", "error thread 4 Error",
                                                             "error thread 5 Error"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardLoopsTest, PageStartResetsBeforeTheLoopsRun)
{
    RecordingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard board(display, time, display, display);
    board.pageStart();
    ASSERT_TRUE(waitFor([&] { return display.contains("clock "); }));
    board.stopLoops();
    const auto lines = display.lines();
    ASSERT_GE(lines.size(), 18u);
    EXPECT_EQ(lines[0], "text 1 [1 Key]\n무막 옆 사갈\n");
    EXPECT_EQ(lines[17], "icon 9 156");
}

TEST(BoardLoopsTest, StopWakesTheLoopsFromTheirSleep)
{
    RecordingDisplay display;
    FakeTimeSource time;
    BuyodoBoard board(display, time, display, display);
    board.pageStart();
    ASSERT_TRUE(waitFor([&] { return display.contains("clock "); }));
    const auto before = std::chrono::steady_clock::now();
    board.stopLoops(); // the clock loop sleeps 1000 ms
    EXPECT_LT(std::chrono::steady_clock::now() - before, 700ms);
    board.stopLoops(); // again: nothing left to stop
    const auto count = display.lines().size();
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(display.lines().size(), count);
}

TEST(BoardLoopsTest, LoopsKeepCountingOnAHiddenPageAndTheAlarmSounds)
{
    RecordingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard board(display, time, display, display);
    board.setAlarmKind(4);
    board.pageStart();
    board.setPageVisible(false);
    ASSERT_TRUE(waitFor([&] { return display.contains("clock "); }));
    ASSERT_TRUE(waitFor([&] { return board.snapshot().slots[0].pulse >= Board::kPulseThreshold; }));
    board.clickSlot(1); // clicks need no visible page: due 43200 + 419
    time.set(0, 12, 6, 55);
    EXPECT_TRUE(waitFor([&] { return display.contains("alarm 4"); }));
    EXPECT_TRUE(waitFor([&] { return display.contains("summary 4초 뒤 [무막 옆 사갈]"); }));
}

// A player that takes its time, so that a call is likely still inside it when the board goes.
class SlowPlayer : public RecordingAlarmPlayer
{
public:
    void playWave(int waveId) override
    {
        std::this_thread::sleep_for(5ms);
        RecordingAlarmPlayer::playWave(waveId);
    }
};

// The owner of the player destroys it right after the board: by then the loops are gone, and no alarm
// reaches the player, not even one the state loop was playing at that moment.
TEST(BoardLoopsTest, NoAlarmReachesThePlayerOnceTheBoardIsGone)
{
    int heard = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        SlowPlayer player;
        {
            RecordingDisplay display;
            FakeTimeSource time;
            HyulpoongBoard board(display, time, player, display);
            board.pageStart();
            ASSERT_TRUE(waitFor([&] { return board.snapshot().slots[0].pulse >= Board::kPulseThreshold; }));
            board.clickSlot(1); // due 43200 + 419
            time.set(0, 12, 6, 55);
            // The clock loop reads the new time within a second, the state loop's next pass plays the
            // alarm: the board goes before, during or after that.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 * round));
        }
        player.release();
        heard += int(player.waves().size());
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(player.lateCalls(), 0);
        EXPECT_LE(player.waves().size(), 1u) << "one start, one alarm";
    }
    EXPECT_GT(heard, 0) << "no round let the alarm sound";
}

TEST(BoardLoopsTest, ThePulseLoopParksOnceEveryCounterReachedTheThresholdAndAKeyWakesIt)
{
    RecordingDisplay display;
    FakeTimeSource time;
    BuyodoBoard board(display, time, display, display);
    board.setPageVisible(true);
    board.pageStart();
    auto pulses = [&] {
        std::vector<std::int32_t> values;
        for (const auto& slot : board.snapshot().slots)
            values.push_back(slot.pulse);
        return values;
    };
    auto allReached = [&] {
        for (auto value : pulses()) {
            if (value < Board::kPulseThreshold)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitFor(allReached));
    const auto parked = pulses();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pulses(), parked);

    // The first press starts the boss; the counter runs again and the next press, much later, restarts.
    board.OnHookKey(keyPress(0x63));
    ASSERT_TRUE(waitFor(allReached));
    board.OnHookKey(keyPress(0x63));
    board.OnHookKey(keyPress(0x63)); // a quick second press clears
    board.stopLoops();
    const auto lines = display.lines();
    std::vector<std::string> slot3;
    for (const auto& line : lines) {
        if (line == "text 3 [3 Key]\n월각수\n\n" || line == "text 3 [3 Key]\n월각수\n")
            slot3.push_back(line);
    }
    EXPECT_EQ(slot3, (std::vector<std::string>{"text 3 [3 Key]\n월각수\n", "text 3 [3 Key]\n월각수\n\n",
                                               "text 3 [3 Key]\n월각수\n\n", "text 3 [3 Key]\n월각수\n"}));
}

// How often each thread of this process whose name starts with `prefix` has gone to sleep, by name.
std::map<std::string, long> sleepsOf(const std::string& prefix)
{
    std::map<std::string, long> counts;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::ifstream status(task.path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(key, 0) == 0)
                counts[name] += std::stol(line.substr(key.size()));
        }
    }
    return counts;
}

TEST(BoardLoopsTest, IdleBoardsSleepButForTheShownClock)
{
    RecordingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard hyulpoong(display, time, display, display);
    BuyodoBoard buyodo(display, time, display, display);
    hyulpoong.setPageVisible(true); // the other page is hidden
    hyulpoong.pageStart();
    buyodo.pageStart();
    auto pulsesParked = [&] {
        for (const Board* board :
             {static_cast<const Board*>(&hyulpoong), static_cast<const Board*>(&buyodo)}) {
            for (const auto& slot : board->snapshot().slots) {
                if (slot.pulse < Board::kPulseThreshold)
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitFor(pulsesParked));
    std::this_thread::sleep_for(100ms);
    const auto before = sleepsOf("hyul-");
    const auto buyodoBefore = sleepsOf("buyo-");
    std::this_thread::sleep_for(1500ms);
    auto after = sleepsOf("hyul-");
    after.merge(sleepsOf("buyo-"));
    auto all = before;
    all.insert(buyodoBefore.begin(), buyodoBefore.end());
    ASSERT_EQ(all.size(), 2u * Board::kLoopCount);
    for (const auto& [name, count] : all) {
        SCOPED_TRACE(name);
        if (name == "hyul-clock")
            EXPECT_GE(after[name] - count, 1);
        else
            EXPECT_EQ(after[name] - count, 0);
    }
}

} // namespace
} // namespace vek::test
