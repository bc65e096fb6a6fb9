// When the loops wake, on virtual time with real threads: an idle board wakes once a second for its clock
// while its page is shown, and not at all while it is hidden; each operation of the player wakes the parked
// loops, whose next passes fall on their own grids (where they would have fallen had the loops run on); and
// the loops park again once nothing runs, also when 대왕고룡's time-out ends the last timer.
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"
#include "tests/boards/VirtualLoopClock.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace vek::test {
namespace {

// 2025-12-15 12:00:00 UTC; the local time is UTC.
constexpr std::int64_t kNoon = 1765800000;

// The local clock on the loops' virtual time: 12:00:00 at its start.
class VirtualTimeSource : public TimeSource
{
public:
    explicit VirtualTimeSource(VirtualLoopClock& clock) : m_clock(clock) {}
    LocalTimeReading now() override { return readingAt(kNoon + m_clock.elapsed() / 1000); }

private:
    VirtualLoopClock& m_clock;
};

// Each line with the virtual instant it came at: "@2450 summary ...".
class TimedDisplay : public RecordingDisplay
{
public:
    explicit TimedDisplay(VirtualLoopClock& clock) : m_clock(clock) {}

protected:
    void add(std::string line) override
    {
        RecordingDisplay::add("@" + std::to_string(m_clock.elapsed()) + " " + line);
    }

private:
    VirtualLoopClock& m_clock;
};

enum class Kind
{
    Hyulpoong,
    Buyodo
};

const char* nameOf(Kind kind)
{
    return kind == Kind::Hyulpoong ? "Hyulpoong" : "Buyodo";
}

void PrintTo(Kind kind, std::ostream* out)
{
    *out << nameOf(kind);
}

std::unique_ptr<Board> makeBoard(Kind kind, RecordingDisplay& display, TimeSource& time, LoopClock& clock)
{
    if (kind == Kind::Hyulpoong)
        return std::make_unique<HyulpoongBoard>(display, time, display, display,
                                                LoopThreadStarter::standard(), clock);
    return std::make_unique<BuyodoBoard>(display, time, display, display, LoopThreadStarter::standard(),
                                         clock);
}

// The wakes of each loop ("state", "pulse" ...), in order: the instant in ms when the deadline ended the
// sleep (the pass follows), with a "~" before it when the board woke the loop.
std::map<std::string, std::vector<std::string>> byLoop(const std::vector<VirtualLoopClock::Wake>& wakes)
{
    std::map<std::string, std::vector<std::string>> loops;
    for (const auto& wake : wakes)
        loops[wake.thread].push_back((wake.onTime ? "" : "~") + std::to_string(wake.at));
    return loops;
}

// Passes every `period` ms from `first` up to `last`.
std::vector<std::string> grid(long long first, long long period, long long last)
{
    std::vector<std::string> instants;
    for (long long at = first; at <= last; at += period)
        instants.push_back(std::to_string(at));
    return instants;
}

// The first instant of the grid 0, period, 2 × period ... at or after `at`. Every loop of an idle board
// ran its first pass at 0 and parked on that grid (the pulse loop after 17 passes, at 160 ms).
long long gridFrom(long long at, long long period)
{
    return (at + period - 1) / period * period;
}

const std::vector<std::pair<const char*, Board::Loop>> kParkingLoops = {{"state", Board::kStateLoop},
                                                                        {"countdown", Board::kCountdownLoop},
                                                                        {"summary", Board::kSummaryLoop},
                                                                        {"pulse", Board::kPulseLoop}};

// One board on virtual time, its page shown (unless told otherwise) and its loops started at 0 ms.
struct VirtualBoard
{
    explicit VirtualBoard(Kind kind, const BoardSession* session = nullptr, bool shown = true)
        : tag(kind == Kind::Hyulpoong ? "hyul-" : "buyo-")
    {
        board = makeBoard(kind, display, time, clock);
        board->setPageVisible(shown);
        board->pageStart(session);
        clock.settle();
    }

    std::map<std::string, std::vector<std::string>> wakes()
    {
        std::map<std::string, std::vector<std::string>> loops;
        for (auto& [thread, instants] : byLoop(clock.takeWakes()))
            loops[thread.substr(tag.size())] = std::move(instants);
        return loops;
    }

    const std::string tag;
    VirtualLoopClock clock{Board::kLoopCount};
    VirtualTimeSource time{clock};
    TimedDisplay display{clock};
    std::unique_ptr<Board> board; // goes first: its loops stop before the clock goes
};

TEST(BoardLoopScheduleTest, IdleBoardsWakeOnlyForTheShownClock)
{
    VirtualLoopClock clock(2 * Board::kLoopCount);
    VirtualTimeSource time(clock);
    TimedDisplay display(clock);
    HyulpoongBoard hyulpoong(display, time, display, display, LoopThreadStarter::standard(), clock);
    BuyodoBoard buyodo(display, time, display, display, LoopThreadStarter::standard(), clock);
    hyulpoong.setPageVisible(true);
    hyulpoong.pageStart();
    buyodo.pageStart();
    clock.advanceTo(1000);

    // Each loop's first pass at 0; then only the pulse loops ran on, until every counter had reached the
    // threshold (17 passes, the last at 160 ms), and the shown board's clock ticked.
    auto wakes = byLoop(clock.takeWakes());
    for (const char* tag : {"hyul-", "buyo-"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(wakes[tag + std::string("pulse")], grid(10, 10, 160));
        for (const char* loop : {"state", "countdown", "summary"})
            EXPECT_EQ(wakes.count(tag + std::string(loop)), 0u) << loop;
    }
    EXPECT_EQ(wakes["hyul-clock"], grid(1000, 1000, 1000));
    EXPECT_EQ(wakes.count("buyo-clock"), 0u) << "the hidden board's clock shows nothing and counts nothing";
    display.take();

    // A minute with no timer: one wake a second, for the clock that shows the time.
    clock.advanceTo(61000);
    wakes = byLoop(clock.takeWakes());
    EXPECT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes["hyul-clock"], grid(2000, 1000, 61000));
    const auto lines = display.take();
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.back(), "@61000 clock 현재 시간 : 12:01:01");
    for (const auto& line : lines)
        EXPECT_NE(line.find(" clock "), std::string::npos) << line;
}

// The clock loop of a hidden idle board is parked, so nothing keeps its day-second: an operation counts
// from the time it is made (a click starts its timer from then; a party member's state that is overdue by
// then owes no alarm), and the page shown again shows the time at once. The clock then passes on its
// grid, every second while a timer runs or the page is shown.
TEST(BoardLoopScheduleTest, AParkedClockIsReadAfreshByAnOperationAndByTheShownPage)
{
    struct Case
    {
        const char* name;
        std::function<void(Board&)> operate;
        bool owesAlarm;
    };
    const Case cases[] = {{"click", [](Board& board) { board.clickSlot(1); }, true},
                          {"party",
                           [](Board& board) {
                               const BoardSlotState overdue{2, true, 43230, false, 0};
                               board.applySlotStates(std::span(&overdue, 1));
                           },
                           false}};
    for (const auto& [name, operate, owesAlarm] : cases) {
        SCOPED_TRACE(name);
        VirtualBoard v(Kind::Hyulpoong, nullptr, /*shown=*/false);
        v.clock.advanceTo(60500);
        EXPECT_EQ(v.wakes().count("clock"), 0u);
        v.display.take();
        operate(*v.board); // at 12:01:00, not at the 12:00:00 the clock read before it parked
        const BoardSnapshot after = v.board->snapshot();
        EXPECT_EQ(after.daySecond, 43260);
        EXPECT_EQ(after.alarmPending, owesAlarm);
        if (std::string(name) == "click") {
            EXPECT_EQ(after.slots[0].due, 43260 + 419);
        }
        EXPECT_TRUE(v.display.contains("@60500 clock 현재 시간 : 12:01:00"));
        v.clock.advanceTo(63000);
        EXPECT_EQ(v.wakes()["clock"], (std::vector<std::string>{"~60500", "61000", "62000", "63000"}));
    }

    // Nothing runs after a reset: the clock passes once more and parks, until the page is shown.
    VirtualBoard v(Kind::Hyulpoong, nullptr, /*shown=*/false);
    v.clock.advanceTo(200);
    v.board->clickSlot(1);
    v.clock.advanceTo(3000);
    v.board->clickReset();
    v.clock.advanceTo(30300);
    EXPECT_EQ(v.wakes()["clock"],
              (std::vector<std::string>{"~200", "1000", "2000", "3000", "~3000", "4000"}));
    v.display.take();
    v.board->setPageVisible(true);
    EXPECT_TRUE(v.display.contains("@30300 clock 현재 시간 : 12:00:30"));
    v.clock.advanceTo(33000);
    EXPECT_EQ(v.wakes()["clock"], (std::vector<std::string>{"~30300", "31000", "32000", "33000"}));
    EXPECT_EQ(v.display.take().back(), "@33000 clock 현재 시간 : 12:00:33");
}

struct OperationCase
{
    const char* name;
    std::function<void(Board&)> operate;
    bool starts; // whether a timer runs afterwards
};

const OperationCase kOperations[] = {
    {"ClickSlot", [](Board& board) { board.clickSlot(1); }, true},
    {"KeypadDigit", [](Board& board) { board.OnHookKey(keyPress(vk::kNumpad1)); }, true},
    {"KeypadMinus", [](Board& board) { board.OnHookKey(keyRelease(vk::kSubtract)); }, false},
    {"DeleteKey", [](Board& board) { board.OnHookKey(keyPress(vk::kDelete)); }, false},
    {"ResetButton", [](Board& board) { board.clickReset(); }, false},
    {"MinusTenBox", [](Board& board) { board.clickMinusTen(true); }, false},
};

void PrintTo(const OperationCase& operation, std::ostream* out)
{
    *out << operation.name;
}

class OperationWakeTest : public ::testing::TestWithParam<std::tuple<Kind, OperationCase>>
{
};

// Woken at 2345 ms, off every grid, each parked loop sleeps on to its next grid instant and passes there.
// After an operation that starts a timer it passes once every period from then on; after any other,
// it parks again after that one pass (the pulse loop runs on while a press has reset a counter).
TEST_P(OperationWakeTest, WakesTheParkedLoopsAndTheyPassOnTheirGrids)
{
    const auto& [kind, operation] = GetParam();
    VirtualBoard v(kind);
    constexpr long long kAt = 2345;
    constexpr long long kUntil = 4500;
    v.clock.advanceTo(kAt);
    v.wakes();
    operation.operate(*v.board);
    v.clock.advanceTo(kUntil);
    auto wakes = v.wakes();
    for (const auto& [loop, id] : kParkingLoops) {
        SCOPED_TRACE(loop);
        const long long period = v.board->loopPeriod(id).count();
        const long long first = gridFrom(kAt, period);
        std::vector<std::string> expected = {"~" + std::to_string(kAt)};
        if (id == Board::kPulseLoop || operation.starts) {
            ASSERT_GE(wakes[loop].size(), 2u);
            expected.push_back(std::to_string(first));
            // Whatever follows is the grid without a gap: a loop that parks stays parked.
            const auto passes = static_cast<long long>(wakes[loop].size()) - 1;
            const auto run = grid(first + period, period, first + period * (passes - 1));
            expected.insert(expected.end(), run.begin(), run.end());
            if (id == Board::kPulseLoop)
                EXPECT_LE(passes, 17)
                    << "the pulse loop parks again once every counter is back at the threshold";
            else
                EXPECT_EQ(wakes[loop].back(), std::to_string(first + (kUntil - first) / period * period));
        } else {
            expected.push_back(std::to_string(first));
        }
        EXPECT_EQ(wakes[loop], expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationWakeTest,
                         ::testing::Combine(::testing::Values(Kind::Hyulpoong, Kind::Buyodo),
                                            ::testing::ValuesIn(kOperations)),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) +
                                    std::get<1>(info.param).name;
                         });

class ParkAgainTest : public ::testing::TestWithParam<Kind>
{
};

// A reset while a timer runs: each loop passes once more on its grid, the summary loop writing the empty
// summary over what was there (the field-boss board's reset writes its placeholder), then all park.
TEST_P(ParkAgainTest, AfterAResetTheLoopsPassOnceMoreAndPark)
{
    VirtualBoard v(GetParam());
    v.clock.advanceTo(2345);
    v.board->clickSlot(1);
    v.clock.advanceTo(5123);
    v.wakes();
    v.display.take();
    v.board->clickReset();
    v.clock.advanceTo(20000);
    auto wakes = v.wakes();
    for (const auto& [loop, id] : kParkingLoops) {
        SCOPED_TRACE(loop);
        if (id == Board::kPulseLoop)
            continue; // a click does not reset the field-boss board's counters: the loop may be parked
        const long long period = v.board->loopPeriod(id).count();
        EXPECT_EQ(wakes[loop], (std::vector<std::string>{"~5123", std::to_string(gridFrom(5123, period))}));
    }
    EXPECT_EQ(wakes["clock"].back(), "20000");
    const long long summaryPass = gridFrom(5123, v.board->loopPeriod(Board::kSummaryLoop).count());
    std::vector<std::string> summaries;
    for (const auto& line : v.display.take()) {
        if (line.find(" summary ") != std::string::npos)
            summaries.push_back(line);
    }
    std::vector<std::string> expected;
    if (GetParam() == Kind::Buyodo)
        expected.push_back("@5123 summary " + std::string(BuyodoBoard::kSummaryPlaceholder));
    expected.push_back("@" + std::to_string(summaryPass) + " summary \r\n\r\n");
    EXPECT_EQ(summaries, expected);
}

INSTANTIATE_TEST_SUITE_P(Boards, ParkAgainTest, ::testing::Values(Kind::Hyulpoong, Kind::Buyodo),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// A pass, not an operation, ends the last timer: 대왕고룡, restored 50 s overdue, is cleared by the
// first state pass that finds it more than 60 s overdue; the loops see nothing running at their next
// passes and park.
TEST(BoardLoopScheduleTest, TheGreatDragonTimeOutLetsTheLoopsPark)
{
    BoardSession session;
    session.running.push_back({BuyodoBoard::kGreatDragon + 1, kNoon - 50, 0});
    VirtualBoard v(Kind::Buyodo, &session);
    v.clock.advanceTo(12000);
    auto wakes = v.wakes();
    // State passes every 450 ms; at 10800 the day-second is 10 on, 60 s overdue; at 11250, 61 s.
    EXPECT_EQ(wakes["state"], grid(450, 450, 11250));
    EXPECT_EQ(wakes["summary"], grid(550, 550, 11550));
    // Its pass at 11250 comes before or after the state pass of the same instant.
    ASSERT_FALSE(wakes["countdown"].empty());
    const long long lastCountdown = std::stoll(wakes["countdown"].back());
    EXPECT_TRUE(lastCountdown == 11250 || lastCountdown == 11500) << lastCountdown;
    EXPECT_EQ(wakes["countdown"], grid(250, 250, lastCountdown));
    EXPECT_TRUE(v.display.contains("@11250 text 2 [2 Key]\n대왕고룡\n"));
    v.clock.advanceTo(30000);
    wakes = v.wakes();
    EXPECT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes["clock"], grid(13000, 1000, 30000));
}

// While a timer runs, an operation wakes the loops but moves none of their passes.
TEST(BoardLoopScheduleTest, AnOperationLeavesARunningLoopOnItsGrid)
{
    VirtualBoard v(Kind::Hyulpoong);
    v.clock.advanceTo(200); // the pulse counters have reached the threshold: a click starts
    v.board->clickSlot(1);
    v.clock.advanceTo(1234);
    v.wakes();
    v.board->clickSlot(2);
    v.clock.advanceTo(3000);
    auto wakes = v.wakes();
    EXPECT_EQ(wakes["state"], (std::vector<std::string>{"~1234", "1400", "1750", "2100", "2450", "2800"}));
    EXPECT_EQ(wakes["countdown"], (std::vector<std::string>{"~1234", "1500", "2000", "2500", "3000"}));
    EXPECT_EQ(wakes["summary"], (std::vector<std::string>{"~1234", "1350", "1800", "2250", "2700"}));
}

} // namespace
} // namespace vek::test
