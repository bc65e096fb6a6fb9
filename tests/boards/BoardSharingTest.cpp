// What a board tells its operation listener after each user operation (the slots it touched, as the
// operation left them), what it leaves out ("리셋", its passes, restores, states applied from outside),
// its clock link to the boot clock, and how it shows slot states applied from outside: at once, with
// the alarm rule of a local start.
#include "core/ResourceIds.h"
#include "core/boards/SystemTimeSource.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace vek::test {
namespace {

// Drives two boards through fake time, display and listeners, and compares what they report with
// literal expectations. Tests build a Fixture standing at day-second 1000, feed it presses through
// play, and read the result from the recorded operations, the display's lines, slotStates or
// snapshot. Two parameter tables hold the plain cases, one for presses and one for applied states;
// single tests cover sequences that need several clock moments or their own listener. Due moments
// are day-seconds, so each expected number is the moment of the press plus the slot's span. Keys
// count from 1, while slotStates is indexed from 0.
class RecordingOperations : public BoardOperationListener
{
public:
    void boardOperated(const BoardOperation& operation) override { operations.push_back(operation); }
    std::vector<BoardOperation> operations;
};

class CountingSession : public SessionListener
{
public:
    void boardSessionChanged() override { ++calls; }
    int calls = 0;
};

// "3 run 1419", "3 run 1409 -10", "1 killed", "2 idle".
std::string describe(const BoardSlotState& slot)
{
    // Running is looked at before killed, so a slot carrying both flags would read as "run". The
    // correction brings its own minus sign and is left out when zero, which lets plain starts stay
    // short in the tables.
    std::ostringstream out;
    out << slot.key
        << (slot.running  ? " run " + std::to_string(slot.due)
            : slot.killed ? " killed"
                          : " idle");
    if (slot.correction != 0)
        out << ' ' << slot.correction;
    return out.str();
}

// Gives one line per operation, its slots joined by ", " in the order the board listed them, so a
// wrong order fails the comparison too. An operation without slots would still give an empty line
// and so could not pass for no operation.
std::vector<std::string> describe(const std::vector<BoardOperation>& operations)
{
    std::vector<std::string> lines;
    for (const BoardOperation& operation : operations) {
        std::string line;
        for (const BoardSlotState& slot : operation.slots)
            line += (line.empty() ? "" : ", ") + describe(slot);
        lines.push_back(line);
    }
    return lines;
}

enum class Kind
{
    Hyulpoong,
    Buyodo
};

// A board at day-second 1000, shown, its pulse counters past the threshold, told of operations.
struct Fixture
{
    // The board is made in the body, after the fakes it is handed have been constructed. The
    // listeners are attached last, so nothing from the set-up is recorded or counted.
    explicit Fixture(Kind kind)
    {
        if (kind == Kind::Hyulpoong)
            board = std::make_unique<HyulpoongBoard>(display, time, display, display);
        else
            board = std::make_unique<BuyodoBoard>(display, time, display, display);
        board->setUpPage();
        board->setPageVisible(true);
        // 16 minutes 40 seconds is 16 * 60 + 40 = 1000. The board takes the new time over in
        // clockPass, so each change of the fake clock is followed by one.
        time.set(0, 0, 16, 40);
        board->clockPass();
        board->pulsePasses(50);
        board->setOperationListener(&operations);
        board->setSessionListener(&session);
        // Throws away what the set-up drew, so a test's first take() returns only what the test
        // itself caused.
        display.take();
    }

    RecordingDisplay display;
    FakeTimeSource time;
    RecordingOperations operations;
    CountingSession session;
    // Declared last, so it is destroyed first: the board holds on to the display, clock and
    // listeners above, and they must outlive it.
    std::unique_ptr<Board> board;
};

// One step of a player: "key N" (keypad digit), "click N", "minus" (keypad minus: "- 10 초" flips),
// "reset" (Delete), "later" (the pulse counters run past the threshold, as between two presses).
void play(Board& board, const std::string& step)
{
    std::istringstream in(step);
    // A one-word step such as "minus" leaves nothing for the second read, which fails and keeps
    // key at 0; the branches for those steps do not use it.
    std::string verb;
    int key = 0;
    in >> verb >> key;
    if (verb == "key") {
        // Key 1 is kNumpad1 itself, so "key 3" sends kNumpad1 + 2.
        board.OnHookKey(keyPress(vk::kNumpad1 + std::uint32_t(key - 1)));
    } else if (verb == "click") {
        board.clickSlot(key);
    } else if (verb == "minus") {
        // Press and release go together, so a following "minus" is a fresh press that flips the
        // mode back.
        board.OnHookKey(keyPress(vk::kSubtract));
        board.OnHookKey(keyRelease(vk::kSubtract));
    } else if (verb == "reset") {
        board.OnHookKey(keyPress(vk::kDelete));
    } else if (verb == "later") {
        // Only the pulse counters move, not the clock. That is what separates a restart from a
        // quick second press: "key 3", "key 3" clears the slot, while "key 3", "later", "key 3"
        // starts it again, still due at 1419.
        board.pulsePasses(50);
    } else {
        // FAIL returns from play only. The calling test goes on with its next step but is reported
        // as failed.
        FAIL() << "unknown step " << step;
    }
}

// The rows are filled by position, so the order of these members is part of the table's format.
struct OperationCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    Kind kind;
    std::vector<std::string> before; // not recorded
    std::vector<std::string> steps;
    // Empty when the steps must tell nothing at all.
    std::vector<std::string> told; // one line per operation told, its slots in key order
};

class BoardOperationTest : public ::testing::TestWithParam<OperationCase>
{
};

TEST_P(BoardOperationTest, TellsTheSlotsEachOperationTouchedAsItLeftThem)
{
    const OperationCase& c = GetParam();
    Fixture f(c.kind);
    for (const std::string& step : c.before)
        play(*f.board, step);
    // The listener was already attached during the before steps, so their operations are dropped
    // here.
    f.operations.operations.clear();
    for (const std::string& step : c.steps)
        play(*f.board, step);
    EXPECT_EQ(describe(f.operations.operations), c.told);
    for (const BoardOperation& operation : f.operations.operations)
        EXPECT_FALSE(operation.clock.has_value()) << "the fake clock has no boot clock";
}

// Spans follow from the start at 1000: 1419 is 419 seconds on, 1899 is 899 and 2020 is 1020. With
// "- 10 초" on, a press on a running slot shifts it instead of clearing it, even in quick
// succession: 1419, 1409, 1399, the correction adding up to -20. An operation also tells slots
// whose state stays the same: in SecondBirdKillStartsTheStoneDragon slot 2 is idle after "key 1"
// and is told as idle again.
INSTANTIATE_TEST_SUITE_P(
    Operations, BoardOperationTest,
    ::testing::Values(
        OperationCase{"KeypadStart", Kind::Hyulpoong, {}, {"key 3"}, {"3 run 1419"}},
        OperationCase{"ClickStartOfAPig", Kind::Hyulpoong, {}, {"click 5"}, {"5 run 1899"}},
        OperationCase{
            "QuickSecondPressClears", Kind::Hyulpoong, {}, {"key 3", "key 3"}, {"3 run 1419", "3 idle"}},
        OperationCase{"RestartLater", Kind::Hyulpoong, {"key 3"}, {"later", "key 3"}, {"3 run 1419"}},
        OperationCase{"ShiftByMinusTen",
                      Kind::Hyulpoong,
                      {"key 3", "minus"},
                      {"key 3", "key 3"},
                      {"3 run 1409 -10", "3 run 1399 -20"}},
        OperationCase{"ShiftOfAnIdleSlotIsNoOperation", Kind::Hyulpoong, {"minus"}, {"key 4"}, {}},
        OperationCase{"MinusTenAndResetStayLocal",
                      Kind::Hyulpoong,
                      {"key 3", "key 7"},
                      {"minus", "minus", "reset"},
                      {}},
        OperationCase{"AKeyBeyondTheBoardIsNoOperation", Kind::Buyodo, {}, {"key 7", "key 8"}, {}},
        OperationCase{
            "IceBirdKillStartsTheFireBird", Kind::Buyodo, {}, {"key 1"}, {"1 killed, 2 idle, 4 run 1899"}},
        OperationCase{"SecondBirdKillStartsTheStoneDragon",
                      Kind::Buyodo,
                      {"key 1", "later"},
                      {"key 4"},
                      {"2 idle, 4 killed, 5 run 1899"}},
        OperationCase{"StoneDragonKillStartsBothBirdsAndTheGreatDragon",
                      Kind::Buyodo,
                      {"key 1", "later", "key 4", "later"},
                      {"key 5"},
                      {"1 run 1899, 2 run 1599, 4 run 1899, 5 killed"}},
        OperationCase{"GreatDragonKillStartsBothBirds",
                      Kind::Buyodo,
                      {},
                      {"click 2"},
                      {"1 run 1899, 2 idle, 4 run 1899"}},
        OperationCase{"MoonBeastRestarts", Kind::Buyodo, {}, {"click 3"}, {"3 run 2020"}},
        OperationCase{
            "ShiftOfAFieldBoss", Kind::Buyodo, {"click 6", "minus"}, {"key 6"}, {"6 run 2010 -10"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardOperationTest, ThePassesRestoresAndAppliedStatesAreNoOperations)
{
    Fixture f(Kind::Buyodo);
    play(*f.board, "click 2"); // 대왕고룡 killed: both birds run
    play(*f.board, "later");
    play(*f.board, "key 5"); // 월석고룡 killed: 대왕고룡 due at 1599
    f.operations.operations.clear();
    // 대왕고룡 runs out more than a minute overdue: the state pass clears it, on this board alone.
    f.time.set(0, 0, 28, 0); // 1680
    f.board->clockPass();
    f.board->countdownPass();
    f.board->statePass();
    f.board->summaryPass();
    // Makes sure the pass really cleared the slot, 81 seconds after its due moment; otherwise the
    // empty record below would prove nothing about passes.
    EXPECT_FALSE(f.board->slotStates()[BuyodoBoard::kGreatDragon].running);
    const BoardSlotState applied[] = {{3, true, 2500, false, 0}};
    f.board->applySlotStates(applied);
    BoardSession session;
    session.running.push_back({6, 1765800000, 0});
    f.board->restoreSession(session);
    EXPECT_TRUE(f.operations.operations.empty());
    // The next press tells only the slot it touched, not what the pass did before it.
    play(*f.board, "click 6");
    // 1680 + 1020 = 2700. Slot 2, cleared by the pass, and slot 3, applied from outside, must not
    // appear beside slot 6.
    EXPECT_EQ(describe(f.operations.operations), std::vector<std::string>{"6 run 2700"});
}

// The board has to finish writing its slots before it calls the listener and must not write them
// afterwards. The listener therefore sees the new 1419, and the 1200 it applies during the call is
// still there when the press returns.
TEST(BoardOperationTest, TheListenerMayCallTheBoardBack)
{
    // Declared before the fixture, so it outlives the board that keeps a pointer to it.
    struct Reentrant : BoardOperationListener
    {
        Board* board = nullptr;
        std::vector<BoardSlotState> seen;
        void boardOperated(const BoardOperation& operation) override
        {
            seen = board->slotStates();
            const BoardSlotState instead{operation.slots[0].key, true, 1200, false, 0};
            // Does not call boardOperated again, since applied states are no operations; if they
            // were, this would recurse without end.
            board->applySlotStates({&instead, 1});
        }
    } listener;
    Fixture f(Kind::Hyulpoong);
    listener.board = f.board.get();
    // Takes the place of the fixture's recording listener.
    f.board->setOperationListener(&listener);
    play(*f.board, "key 2");
    EXPECT_EQ(listener.seen[1], (BoardSlotState{2, true, 1419, false, 0}));
    EXPECT_EQ(f.board->slotStates()[1], (BoardSlotState{2, true, 1200, false, 0}));
}

TEST(BoardClockLinkTest, TiesTheCountedMillisecondToTheBootClock)
{
    Fixture g(Kind::Hyulpoong);
    EXPECT_FALSE(g.board->clockLink().has_value()) << "a reading without a boot clock gives no link";

    LocalTimeReading reading{true, 0, 16, 40, 0};
    // Second 1000 and 250'999'999 nanoseconds give 1000 * 1000 + 250 = 1'000'250 ms: the fraction
    // is cut, not rounded up to 251. The boot clock value passes through in nanoseconds.
    reading.counted = CountedTime{0, 1000, 250'999'999, 5'000'000'000};
    g.time.set(reading);
    g.board->clockPass();
    EXPECT_EQ(g.board->clockLink(), (BoardClockLink{1'000'250, 5'000'000'000}));
    play(*g.board, "key 1");
    ASSERT_EQ(g.operations.operations.size(), 1u);
    // The operation carries the link of the latest clock pass.
    EXPECT_EQ(g.operations.operations[0].clock, (BoardClockLink{1'000'250, 5'000'000'000}));

    // A failed reading must drop the link at the next pass, not leave the old one standing.
    g.time.fail();
    g.board->clockPass();
    EXPECT_FALSE(g.board->clockLink().has_value());
}

TEST(BoardClockLinkTest, TheSystemClockGivesTheFractionAndTheBootClock)
{
    // A fixed raw reading replaces the real clocks. Its wall time is 1'765'800'000 whole seconds
    // and 123'456'789 nanoseconds, and only that remainder may end up in nanos.
    const auto raw = [] { return RawClockReading{true, 1'765'800'000'123'456'789, 42'000'000'000}; };
    SystemTimeSource source(raw);
    const LocalTimeReading reading = source.now();
    ASSERT_TRUE(reading.counted.has_value());
    EXPECT_EQ(reading.counted->nanos, 123'456'789);
    EXPECT_EQ(reading.counted->bootNanos, 42'000'000'000);
}

// ---- states applied from outside ----

TEST(BoardApplyTest, ShowsAStartAtOnceAndOwesItsAlarmOnce)
{
    Fixture f(Kind::Hyulpoong);
    // Due at 1015 with the clock at 1000, hence the 15 seconds in both the slot text and the
    // summary. No pass runs before the display is read, so applySlotStates itself must do the
    // drawing.
    const BoardSlotState started[] = {{3, true, 1015, false, 0}};
    f.board->applySlotStates(started);
    EXPECT_EQ(f.display.take(), (std::vector<std::string>{"text 3 [3 Key]\n지휘 사갈\n▷DIE◁\n15초",
                                                          "icon 3 " + std::to_string(res::kIconCounting),
                                                          "summary 15초 뒤 [지휘 사갈]\r\n\r\n"}));
    EXPECT_EQ(f.session.calls, 1);
    EXPECT_TRUE(f.board->snapshot().alarmPending);

    // The same state again changes nothing: no display, no session write, no second alarm owed.
    f.board->applySlotStates(started);
    EXPECT_TRUE(f.display.take().empty());
    EXPECT_EQ(f.session.calls, 1);

    // 1015 - 1007 leaves 8 seconds. The state pass runs twice because the second one must not
    // sound the alarm again.
    f.time.set(0, 0, 16, 47); // 1007: Ready
    f.board->clockPass();
    f.board->countdownPass();
    f.board->statePass();
    f.board->statePass();
    int alarms = 0;
    for (const std::string& line : f.display.take())
        alarms += line.rfind("alarm ", 0) == 0;
    EXPECT_EQ(alarms, 1);
    EXPECT_TRUE(f.operations.operations.empty());
}

struct ApplyCase
{
    const char* name;
    Kind kind;
    std::vector<std::string> before; // the board's own presses first
    std::vector<BoardSlotState> applied;
    bool alarmOwed;
    // Slots not named here are not checked; when empty, only the alarm is.
    std::vector<BoardSlotState> after; // the slots named, as slotStates() gives them
};

class BoardApplyTest : public ::testing::TestWithParam<ApplyCase>
{
};

TEST_P(BoardApplyTest, TakesTheStatesAndOwesTheAlarmOnlyForAStart)
{
    const ApplyCase& c = GetParam();
    Fixture f(c.kind);
    for (const std::string& step : c.before)
        play(*f.board, step);
    // Whatever the board's own presses owed is settled first, by a Ready slot, then the clock goes back.
    for (int second = 1000; second < 3000 && f.board->snapshot().alarmPending; second += 5) {
        // Splits the day-second into hour, minute and second: 1415 becomes 0, 23, 35.
        f.time.set(0, second / 3600, second / 60 % 60, second % 60);
        f.board->clockPass();
        f.board->statePass();
    }
    ASSERT_FALSE(f.board->snapshot().alarmPending);
    // Back to 1000, so that the table's due moments count from there: 1400 lies ahead, 990 is
    // already overdue.
    f.time.set(0, 0, 16, 40);
    f.board->clockPass();

    f.board->applySlotStates(c.applied);
    EXPECT_EQ(f.board->snapshot().alarmPending, c.alarmOwed);
    const std::vector<BoardSlotState> states = f.board->slotStates();
    // A row must not name key 0 or a key beyond the board in after, as key - 1 would then index
    // outside the vector.
    for (const BoardSlotState& expected : c.after)
        EXPECT_EQ(states[std::size_t(expected.key - 1)], expected) << "key " << expected.key;
}

// With slot 2 running until 1419, a state due at 1300 with no correction counts as a new start and
// owes an alarm, while 1409 with correction -10 counts as a shift and owes none. A due moment sent
// for a slot that is not running is dropped: 1500 goes in, 0 comes back.
INSTANTIATE_TEST_SUITE_P(Applied, BoardApplyTest,
                         ::testing::Values(ApplyCase{"StartOfAnIdleSlot",
                                                     Kind::Hyulpoong,
                                                     {},
                                                     {{2, true, 1400, false, 0}},
                                                     true,
                                                     {{2, true, 1400, false, 0}}},
                                           ApplyCase{"RestartOfARunningSlot",
                                                     Kind::Hyulpoong,
                                                     {"key 2"},
                                                     {{2, true, 1300, false, 0}},
                                                     true,
                                                     {{2, true, 1300, false, 0}}},
                                           ApplyCase{"ShiftOwesNothing",
                                                     Kind::Hyulpoong,
                                                     {"key 2"},
                                                     {{2, true, 1409, false, -10}},
                                                     false,
                                                     {{2, true, 1409, false, -10}}},
                                           ApplyCase{"OverdueStartOwesNothing",
                                                     Kind::Hyulpoong,
                                                     {},
                                                     {{2, true, 990, false, 0}},
                                                     false,
                                                     {{2, true, 990, false, 0}}},
                                           ApplyCase{"ClearOfARunningSlot",
                                                     Kind::Hyulpoong,
                                                     {"key 2"},
                                                     {{2, false, 0, false, 0}},
                                                     false,
                                                     {{2, false, 0, false, 0}}},
                                           ApplyCase{"KeysTheBoardHasNotAreIgnored",
                                                     Kind::Buyodo,
                                                     {},
                                                     {{0, true, 1400}, {7, true, 1400}},
                                                     false,
                                                     {}},
                                           ApplyCase{"KilledMarkOfABird",
                                                     Kind::Buyodo,
                                                     {},
                                                     {{1, false, 0, true, 0}, {4, true, 1899, false, 0}},
                                                     true,
                                                     {{1, false, 0, true, 0}, {4, true, 1899, false, 0}}},
                                           ApplyCase{"AClearTakesTheKilledMarkAway",
                                                     Kind::Buyodo,
                                                     {"key 1"},
                                                     {{1, false, 0, false, 0}},
                                                     false,
                                                     {{1, false, 0, false, 0}}},
                                           ApplyCase{"ADueMomentOfAnIdleSlotMeansNothing",
                                                     Kind::Buyodo,
                                                     {},
                                                     {{3, false, 1500, false, 0}},
                                                     false,
                                                     {{3, false, 0, false, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardApplyTest, AKilledBirdNamesItselfInTheSummary)
{
    Fixture f(Kind::Buyodo);
    const BoardSlotState states[] = {{1, false, 0, true, 0}, {4, true, 1030, false, 0}};
    f.board->applySlotStates(states);
    const std::vector<std::string> lines = f.display.take();
    // Ends the test on an empty list, where back() would be undefined.
    ASSERT_FALSE(lines.empty());
    // The running slot 4 is due at 1030, 30 seconds after 1000. The summary has to be the last
    // line drawn, after the slots' own texts and icons.
    EXPECT_EQ(lines.back(), "summary 30초 뒤 [폭열신조]\r\n\r\n");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icon 1 " + std::to_string(res::kIconIdle)), lines.end());
}

} // namespace
} // namespace vek::test
