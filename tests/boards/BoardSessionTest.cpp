// A board's session: what sessionState() keeps, and what restoreSession() shows from it at once,
// as a table of saved boards; keys the board has not, which it drops; the day-second and epoch meeting
// on another day; and which operations tell the session listener.
#include "core/ResourceIds.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vek::test {
namespace {

// 2025-12-15 12:00:00 UTC; the fake clock's local time is UTC.
constexpr std::int64_t kNoon = 1765800000;

// Its total is never set back, so the test compares the count before and after each step. A plain
// int will do, since the test drives the board by direct calls on its own thread.
class CountingListener : public SessionListener
{
public:
    void boardSessionChanged() override { ++calls; }
    int calls = 0;
};

// The kind also settles which keys exist: 1 to 9 on the Hyulpoong board, 1 to 6 on the Buyodo
// board.
enum class Kind
{
    Hyulpoong,
    Buyodo
};

// The display is passed three times: it also stands in for the alarm player and takes the error
// reports. One take() therefore returns texts, icons, summaries, ticks and alarms in the order the
// board made them.
std::unique_ptr<Board> makeBoard(Kind kind, RecordingDisplay& display, FakeTimeSource& time)
{
    if (kind == Kind::Hyulpoong)
        return std::make_unique<HyulpoongBoard>(display, time, display, display);
    return std::make_unique<BuyodoBoard>(display, time, display, display);
}

// The last text and icon the display got for each key, and the last summary.
struct Shown
{
    // A key missing here got no text at all, which the restore test accepts for an idle slot.
    std::map<int, std::string> text;
    std::map<int, int> icon;
    std::string summary;
    int alarms = 0;
    // Stays false when no check line came, so a board that wrote none counts as unticked.
    bool ticked = false;
};

// Replays the recorded lines in order, so a later line for a key replaces an earlier one, while
// alarms add up. The key is read as the single character at index 5 and the value starts at index
// 7: "icon 9 156" gives icon[9] = 156. This holds for keys 1 to 9 only.
Shown shownBy(const std::vector<std::string>& lines)
{
    Shown shown;
    for (const auto& line : lines) {
        if (line.rfind("text ", 0) == 0)
            shown.text[line[5] - '0'] = line.substr(7);
        else if (line.rfind("icon ", 0) == 0)
            shown.icon[line[5] - '0'] = std::stoi(line.substr(7));
        else if (line.rfind("summary ", 0) == 0)
            shown.summary = line.substr(8);
        else if (line.rfind("alarm ", 0) == 0)
            ++shown.alarms;
        else if (line == "check 1")
            shown.ticked = true;
        else if (line == "check 0")
            shown.ticked = false;
    }
    return shown;
}

struct RestoreCase
{
    const char* name;
    Kind kind;
    // In order: the minus-ten tick, the moment since which an alarm is owed (nullopt for none),
    // the running slots as key, due moment in epoch seconds and shift, then the killed keys.
    BoardSession saved;
    // Also decides which slots must be running: a key without an entry here must be idle in the
    // snapshot.
    std::map<int, std::string> texts; // the running slots' texts right after the restore; others idle
    // Needs an entry for each key in texts, because the test reads it with at(), which throws on a
    // missing key.
    std::map<int, int> icons;
    std::string summary;
    // An alarm that sounds settles the debt: a slot restored 5 s before its due moment with an
    // alarm owed gives 1 here and false in owedAfter.
    int alarms;     // alarms played by the restore itself
    // A slot that went Live after the owing began has settled it: owed since noon - 929 and due at
    // noon - 30, nothing is owed. Owed only since noon - 10, the same slot came too early and the
    // alarm stays owed.
    bool owedAfter; // whether an alarm is still owed
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const RestoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoardRestoreTest : public ::testing::TestWithParam<RestoreCase>
{
};

// No loop runs here and no pass is called, so whatever the display gets comes from
// restoreSession() itself. That is how the test shows that a restored board need not wait for its
// first passes.
TEST_P(BoardRestoreTest, ShowsTheRunningSlotsAtOnceAndGoesOnAsIfNeverStopped)
{
    const RestoreCase& c = GetParam();
    RecordingDisplay display;
    FakeTimeSource time;
    time.set(readingAt(kNoon));
    auto board = makeBoard(c.kind, display, time);
    // The page set-up writes the idle labels too; they are taken off the display before the
    // restore, or they would be mistaken for its output.
    board->setUpPage();
    display.take();

    board->restoreSession(c.saved);
    const Shown shown = shownBy(display.take());
    const BoardSnapshot shot = board->snapshot();

    for (int key = 1; key <= board->slotCount(); ++key) {
        SCOPED_TRACE("key " + std::to_string(key));
        const auto expected = c.texts.find(key);
        // Snapshot slots count from 0 and keys from 1, hence key - 1.
        EXPECT_EQ(shot.slots[std::size_t(key - 1)].running, expected != c.texts.end());
        if (expected == c.texts.end()) {
            // Untouched, or shown idle: the bare label of two lines.
            if (shown.text.count(key) != 0) {
                // An idle label such as "[5 Key]\n중앙 돼지2\n" holds two line breaks; a running
                // slot's text adds a state line and a time, which makes three.
                EXPECT_EQ(std::count(shown.text.at(key).begin(), shown.text.at(key).end(), '\n'), 2);
            }
            continue;
        }
        EXPECT_EQ(shown.text.at(key), expected->second);
        EXPECT_EQ(shown.icon.at(key), c.icons.at(key));
    }
    EXPECT_EQ(shown.summary, c.summary);
    EXPECT_EQ(shown.alarms, c.alarms) << "alarms played by the restore";
    EXPECT_EQ(shot.alarmPending, c.owedAfter) << "an alarm still owed after the restore";
    EXPECT_EQ(shot.minusTen, c.saved.minusTen);
    // The box on the page has to follow the restored flag, not just the board's own state.
    EXPECT_EQ(shown.ticked, c.saved.minusTen);

    // What it would save now is what it was given, less what the restore dropped or cleared.
    const auto again = board->sessionState();
    // A session exists only once the board has read the clock; here the restore itself must have
    // done so.
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->running.size(), c.texts.size());
    for (const SessionSlot& slot : again->running) {
        for (const SessionSlot& saved : c.saved.running) {
            // Matched by key, since dropped entries shift the positions. Due moment and shift must
            // come back unchanged, so that saving and restoring repeatedly does not drift.
            if (saved.key == slot.key) {
                EXPECT_EQ(slot, saved);
            }
        }
    }
}

// The idle labels. A running slot's text is its label followed by the state line and the time,
// with the shift in brackets when it is not 0.
const std::string kPig2 = "[5 Key]\n중앙 돼지2\n";
const std::string kHillPig = "[9 Key]\n언덕 돼지\n";
const std::string kIceBird = "[1 Key]\n빙백신조\n";
const std::string kGreatDragon = "[2 Key]\n대왕고룡\n";
const std::string kFireBird = "[4 Key]\n폭열신조\n";

// Times are offsets from noon, the moment of the restore: kNoon + 125 shows 2분 5초. A shift is
// already part of the due moment, so kNoon + 600 with -10 still shows 10분 0초. The summary names
// slots with more than 0 s left, soonest first, whatever their order in the session; with none it
// is two bare line ends. Several rows sit on a limit: due this very second, 86400 s against 86401
// s overdue, and 61 s overdue for 대왕고룡.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardRestoreTest,
    ::testing::Values(RestoreCase{"Counting",
                                  Kind::Hyulpoong,
                                  {false, kNoon - 299, {{5, kNoon + 600, -10}, {9, kNoon + 125, 0}}, {}},
                                  {{5, kPig2 + "▷DIE◁\n10분 0초(-10)"}, {9, kHillPig + "▷DIE◁\n2분 5초"}},
                                  {{5, res::kIconCounting}, {9, res::kIconCounting}},
                                  "2분 5초 뒤 [언덕 돼지]\r\n10분 0초 뒤 [중앙 돼지2]\r\n",
                                  0,
                                  true},
                      RestoreCase{"ReadyPlaysTheOwedAlarm",
                                  Kind::Hyulpoong,
                                  {false, kNoon - 894, {{5, kNoon + 5, 0}}, {}},
                                  {{5, kPig2 + "▷▶READY◀◁\n5초"}},
                                  {{5, res::kIconReadyRed}},
                                  "5초 뒤 [중앙 돼지2]\r\n\r\n",
                                  1,
                                  false},
                      RestoreCase{"ReadyWithNoAlarmOwedIsSilent",
                                  Kind::Hyulpoong,
                                  {false, std::nullopt, {{5, kNoon, 0}}, {}},
                                  {{5, kPig2 + "▷▶READY◀◁\n0초"}},
                                  {{5, res::kIconReadyRed}},
                                  "\r\n\r\n",
                                  0,
                                  false},
                      // Due this very second it is Ready (0 s left), not Live: it has not settled
                      // the alarm owed since before its start, so the restore plays it.
                      RestoreCase{"ReadyThisVerySecondPlaysTheOwedAlarm",
                                  Kind::Hyulpoong,
                                  {false, kNoon - 899, {{5, kNoon, 0}}, {}},
                                  {{5, kPig2 + "▷▶READY◀◁\n0초"}},
                                  {{5, res::kIconReadyRed}},
                                  "\r\n\r\n",
                                  1,
                                  false},
                      RestoreCase{"LiveHasSettledTheAlarmOwedBeforeIt",
                                  Kind::Hyulpoong,
                                  {true, kNoon - 929, {{5, kNoon - 30, -20}, {9, kNoon + 800, 0}}, {}},
                                  {{5, kPig2 + "▶▶LIVE◀◀\n-30초(-20)"}, {9, kHillPig + "▷DIE◁\n13분 20초"}},
                                  {{5, res::kIconLive}, {9, res::kIconCounting}},
                                  "13분 20초 뒤 [언덕 돼지]\r\n\r\n",
                                  0,
                                  false},
                      RestoreCase{"LiveFromBeforeTheOwingStartKeepsTheAlarmOwed",
                                  Kind::Hyulpoong,
                                  {false, kNoon - 10, {{5, kNoon - 30, 0}, {9, kNoon + 889, 0}}, {}},
                                  {{5, kPig2 + "▶▶LIVE◀◀\n-30초"}, {9, kHillPig + "▷DIE◁\n14분 49초"}},
                                  {{5, res::kIconLive}, {9, res::kIconCounting}},
                                  "14분 49초 뒤 [언덕 돼지]\r\n\r\n",
                                  0,
                                  true},
                      RestoreCase{"ADayOldIsKeptAndOlderDropped",
                                  Kind::Hyulpoong,
                                  {false, std::nullopt, {{5, kNoon - 86400, 0}, {9, kNoon - 86401, 0}}, {}},
                                  {{5, kPig2 + "▶▶LIVE◀◀\n-86400초"}},
                                  {{5, res::kIconLive}},
                                  "\r\n\r\n",
                                  0,
                                  false},
                      RestoreCase{"KeysTheBoardHasNotAreLeftOut",
                                  Kind::Buyodo,
                                  {false, std::nullopt, {{7, kNoon + 100, 0}, {9, kNoon + 100, 0}}, {8}},
                                  {},
                                  {},
                                  "\r\n\r\n",
                                  0,
                                  false},
                      RestoreCase{"BirdsAreRandomWithoutAKilledMark",
                                  Kind::Buyodo,
                                  {false, kNoon - 1, {{1, kNoon + 898, 0}, {4, kNoon + 898, 0}}, {}},
                                  {{1, kIceBird + "▷DIE◁\n14분 58초"}, {4, kFireBird + "▷DIE◁\n14분 58초"}},
                                  {{1, res::kIconCounting}, {4, res::kIconCounting}},
                                  "14분 58초 뒤 [랜닭]\r\n14분 58초 뒤 [랜닭]\r\n",
                                  0,
                                  true},
                      RestoreCase{"AKilledBirdNamesTheOtherOne",
                                  Kind::Buyodo,
                                  {true, kNoon - 1, {{1, kNoon + 898, 0}}, {4}},
                                  {{1, kIceBird + "▷DIE◁\n14분 58초"}},
                                  {{1, res::kIconCounting}},
                                  "14분 58초 뒤 [빙백신조]\r\n\r\n",
                                  0,
                                  true},
                      RestoreCase{"TheGreatDragonMoreThanAMinuteOverdueIsCleared",
                                  Kind::Buyodo,
                                  {false, std::nullopt, {{2, kNoon - 61, 0}, {3, kNoon + 1000, -10}}, {}},
                                  {{3, "[3 Key]\n월각수\n▷DIE◁\n16분 40초(-10)"}},
                                  {{3, res::kIconCounting}},
                                  "16분 40초~(+3분) 뒤 [월각수]\r\n\r\n",
                                  0,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A session naming a key the board has not: a running slot or a Killed mark of key 10 on the 9-slot
// board, 7 on the 6-slot board, 0 or -1. Such a key indexes past the board's slots, so the restore runs
// in a child process: a board that writes there takes the child down (AddressSanitizer stops it at
// once) and the test says which key did it, rather than crashing the whole test run.
struct ForeignKeyCase
{
    Kind kind;
    int key;
    // Both forms are tried because the session keeps killed keys in a list of their own, apart
    // from the running slots.
    bool killed; // as a Killed mark rather than a running slot
};

void PrintTo(const ForeignKeyCase& c, std::ostream* out)
{
    *out << (c.kind == Kind::Hyulpoong ? "9-slot board, " : "6-slot board, ")
         << (c.killed ? "killed " : "running ") << c.key;
}

// What the child saw after the restore, one line each ("running 1 9"): the running keys of the
// snapshot; of the session saved again, its running keys, their due moments (seconds from now) and
// its killed keys.
struct ChildOutcome
{
    // Empty when the child exited with status 0; the test checks this before it looks at the
    // lines.
    std::string crash; // how the child ended when it did not finish
    std::map<std::string, std::vector<int>> lines;

    // A line that came without numbers gives an empty list, unlike a line that never came.
    // Expecting no killed keys therefore fails if the report was cut short. Unlike the map's own
    // operator[], this adds no entry.
    std::vector<int> operator[](const std::string& name) const
    {
        const auto found = lines.find(name);
        return found == lines.end() ? std::vector<int>{-999} : found->second; // -999: no such line
    }
};

// The child restores the session and writes its report into a pipe; the parent reads to the end,
// collects the exit status and parses the text. The report looks like "running 1 9", "saved 1 9",
// "dues 600 600", "killed", one per line.
ChildOutcome restoreInChild(Kind kind, const BoardSession& session)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {"no pipe: " + std::string(std::strerror(errno)), {}};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {"no fork: " + std::string(std::strerror(errno)), {}};
    // fork() carries only the calling thread into the child, so the board is built there and used
    // without its loops. This branch must not return, or the child would go on running the
    // parent's tests.
    if (pid == 0) {
        ::close(fds[0]);
        RecordingDisplay display;
        FakeTimeSource time;
        time.set(readingAt(kNoon));
        auto board = makeBoard(kind, display, time);
        board->setUpPage();
        board->restoreSession(session);
        std::string report = "running";
        const BoardSnapshot shot = board->snapshot();
        for (std::size_t i = 0; i < shot.slots.size(); ++i) {
            // From the 0-based slot index back to the key.
            if (shot.slots[i].running)
                report += " " + std::to_string(i + 1);
        }
        const auto again = board->sessionState();
        report += "\nsaved";
        // Gathered beside the saved keys so that one walk over the slots fills both lines, in the
        // same order.
        std::string dues = "\ndues";
        // With no session to save, an empty list is walked and the lines carry no numbers, which
        // the test then reports as a mismatch rather than a crash.
        for (const SessionSlot& slot : again ? again->running : std::vector<SessionSlot>{}) {
            report += " " + std::to_string(slot.key);
            // Relative to noon, the moment of the restore, so the number fits the int that the
            // parent parses.
            dues += " " + std::to_string(slot.due - kNoon);
        }
        report += dues;
        report += "\nkilled";
        for (const int key : again ? again->killed : std::vector<int>{})
            report += " " + std::to_string(key);
        report += "\n";
        // A short or failed write ends in exit status 3, so the parent does not take a partial
        // report for a full one.
        const bool sent = ::write(fds[1], report.data(), report.size()) == ssize_t(report.size());
        // No destructors, no exit handlers: the parent's test run owns those.
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    // read() returns 0 only once every write end is closed. The parent has just closed its own
    // copy, without which this loop would never end; the child's copy closes when the child ends,
    // even by a crash.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    // Collects the child so that it does not stay a zombie, trying again when a signal interrupts
    // the wait. It comes after the reading, so a child blocked on a full pipe could not hold up
    // both sides.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome;
    // The signal is tested first because WEXITSTATUS means something only for a child that exited
    // by itself.
    if (WIFSIGNALED(status))
        outcome.crash =
            "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    else if (WEXITSTATUS(status) != 0)
        outcome.crash = "exit status " + std::to_string(WEXITSTATUS(status)) +
                        " (a sanitizer's report, if any, is above)";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        // Naming the entry creates it, so a line such as "killed" with nothing after it is kept as
        // an empty list.
        auto& numbers = outcome.lines[name];
        for (int number; words >> number;)
            numbers.push_back(number);
    }
    return outcome;
}

class ForeignKeyTest : public ::testing::TestWithParam<ForeignKeyCase>
{
};

TEST_P(ForeignKeyTest, IsDroppedAndTheOtherSlotsComeBack)
{
    const ForeignKeyCase& c = GetParam();
    // The highest key of the board, which is also its number of slots.
    const int last = c.kind == Kind::Hyulpoong ? 9 : 6;
    // The foreign key sits between the board's first and last slot, so a restore that stopped at it
    // would lose the last one.
    BoardSession session{false, std::nullopt, {{1, kNoon + 600, 0}}, {}};
    // The foreign running slot is due at 300 s and the genuine ones at 600 s, so a value that
    // strayed into a neighbouring slot shows up in the dues.
    if (c.killed)
        session.killed = {c.key};
    else
        session.running.push_back({c.key, kNoon + 300, 0});
    session.running.push_back({last, kNoon + 600, 0});

    const std::string what = std::string(c.killed ? "a Killed mark" : "a running slot") + " of key " +
                             std::to_string(c.key) + " on the " + std::to_string(last) + "-slot board";
    const ChildOutcome outcome = restoreInChild(c.kind, session);
    // Stops the test here, since after a crash the comparisons below would only repeat the
    // failure.
    ASSERT_EQ(outcome.crash, "") << "restoring " << what << " crashed the board";
    const std::vector<int> both = {1, last};
    EXPECT_EQ(outcome["running"], both) << "running slots after restoring " << what;
    EXPECT_EQ(outcome["saved"], both) << "slots saved again after restoring " << what;
    EXPECT_EQ(outcome["dues"], (std::vector<int>{600, 600}))
        << "due moments saved again after restoring " << what;
    EXPECT_EQ(outcome["killed"], std::vector<int>{}) << "Killed marks saved again after restoring " << what;
}

// On either side of the valid range: one past the last key, then 0 and -1, each as a running slot
// and as a Killed mark.
INSTANTIATE_TEST_SUITE_P(
    Table, ForeignKeyTest,
    ::testing::Values(ForeignKeyCase{Kind::Hyulpoong, 10, false}, ForeignKeyCase{Kind::Buyodo, 7, false},
                      ForeignKeyCase{Kind::Hyulpoong, 0, false}, ForeignKeyCase{Kind::Buyodo, -1, false},
                      ForeignKeyCase{Kind::Hyulpoong, 10, true}, ForeignKeyCase{Kind::Buyodo, 7, true},
                      ForeignKeyCase{Kind::Hyulpoong, 0, true}, ForeignKeyCase{Kind::Buyodo, -1, true}),
    [](const auto& info) {
        const ForeignKeyCase& c = info.param;
        // Test names may not hold a minus sign, so key -1 becomes "Minus1", as in
        // BuyodoRunningMinus1.
        return std::string(c.kind == Kind::Hyulpoong ? "Hyulpoong" : "Buyodo") +
               (c.killed ? "Killed" : "Running") +
               (c.key < 0 ? "Minus" + std::to_string(-c.key) : std::to_string(c.key));
    });

TEST(BoardSessionTest, NothingIsSavedOrRestoredWhileTheLocalTimeCannotBeRead)
{
    RecordingDisplay display;
    FakeTimeSource time;
    HyulpoongBoard board(display, time, display, display);
    board.setUpPage();
    // Setting up the page does not read the clock, and without a reading a day-second cannot be
    // turned into an epoch moment.
    EXPECT_FALSE(board.sessionState().has_value()) << "no clock reading yet";

    time.fail();
    // The slot is well formed and 100 s ahead, so only the failed clock reading can keep it from
    // starting.
    board.restoreSession({false, std::nullopt, {{5, kNoon + 100, 0}}, {}});
    EXPECT_FALSE(board.snapshot().slots[4].running);
    EXPECT_FALSE(board.sessionState().has_value());
}

// Saved at 23:50 on one day, restored three days later at 08:00: the day-second of the new run
// starts from that day's midnight, and the remaining time is still right.
TEST(BoardSessionTest, ARestoreOnAnotherDayKeepsTheRemainingTime)
{
    RecordingDisplay display;
    FakeTimeSource time;
    // 11 h 50 min after noon: 23:50:00, day-second 85800.
    const std::int64_t saveMoment = kNoon + 11 * 3600 + 50 * 60;
    time.set(readingAt(saveMoment));
    HyulpoongBoard first(display, time, display, display);
    first.setUpPage();
    first.setPageVisible(true);
    // Gives the board its first clock reading, from which the click below counts.
    first.clockPass();
    // A click starts a timer only once the slot's pulse counter has reached the threshold, which
    // takes 17 passes.
    first.pulsePasses(17);
    first.clickSlot(7); // 899 s, past midnight
    // With the box ticked, the second click moves the due moment by -10 s instead of starting
    // over: 899 - 10 = 889.
    first.clickMinusTen(true);
    first.clickSlot(7);
    const auto saved = first.sessionState();
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->running.size(), 1u);
    EXPECT_EQ(saved->running[0], (SessionSlot{7, saveMoment + 889, -10}));
    // The alarm is owed from the click that started the timer; the shift leaves that moment alone.
    EXPECT_EQ(saved->alarmOwedSince, saveMoment);
    EXPECT_TRUE(saved->minusTen);

    // 600 s later, as if the overlay had been killed and started again at once.
    time.set(readingAt(saveMoment + 600));
    HyulpoongBoard second(display, time, display, display);
    second.setUpPage();
    second.restoreSession(*saved);
    // It is now exactly midnight. The first board held the due moment as day-second 85800 + 889 =
    // 86689; counted from the new day it is 86689 - 86400 = 289.
    EXPECT_EQ(second.snapshot().slots[6].due - second.snapshot().daySecond, 289);
    // Due moment, shift, owed alarm and tick all survive the change of day.
    EXPECT_EQ(second.sessionState(), saved);

    // Three days later the slot is still there, Live: due moments count, not day-seconds.
    time.set(readingAt(saveMoment + 3 * 86400 - 3600));
    // This board reads 22:50 three days after the save.
    HyulpoongBoard later(display, time, display, display);
    later.setUpPage();
    display.take();
    // Due 3000 s before the full three days and read 3600 s before them, so 600 s remain.
    later.restoreSession({false, std::nullopt, {{7, saveMoment + 3 * 86400 - 3000, 0}}, {}});
    EXPECT_EQ(later.snapshot().slots[6].due - later.snapshot().daySecond, 600);
    EXPECT_EQ(shownBy(display.take()).text.at(7), "[7 Key]\n혈돼\n▷DIE◁\n10분 0초");
}

TEST(BoardSessionTest, EveryUserChangeTellsTheListenerOnceAndNothingElseDoes)
{
    RecordingDisplay display;
    FakeTimeSource time;
    time.set(readingAt(kNoon));
    BuyodoBoard board(display, time, display, display);
    // Declared after the board and so destroyed before it; the test takes it off the board again
    // at the end.
    CountingListener listener;
    board.setSessionListener(&listener);
    board.setUpPage();
    board.setPageVisible(true);
    board.clockPass();
    // Brings the counters to the threshold, so that the clicks below count as starts.
    board.pulsePasses(100);
    EXPECT_EQ(listener.calls, 0) << "page start";

    struct Step
    {
        const char* what;
        std::function<void()> act;
        // How many calls this step adds, not the total so far.
        int calls;
    };
    // The steps share one board and build on each other: the second untick is silent because the
    // first cleared the box, and the shift by key needs the slot started two steps before it.
    // Their order matters.
    const std::vector<Step> steps = {
        {"shift of an idle slot",
         [&] {
             // Two operations but one call: the tick changes the session, while the click finds
             // slot 3 idle with nothing to shift.
             board.clickMinusTen(true);
             board.clickSlot(3);
         },
         1},
        {"untick", [&] { board.clickMinusTen(false); }, 1},
        {"untick again", [&] { board.clickMinusTen(false); }, 0},
        {"restart 월각수", [&] { board.clickSlot(3); }, 1},
        {"kill 월석고룡 (chain start)", [&] { board.clickSlot(5); }, 1},
        {"keypad minus released", [&] { board.OnHookKey(keyRelease(vk::kSubtract)); }, 1},
        {"shift by key", [&] { board.OnHookKey(keyPress(vk::kNumpad1 + 2)); }, 1},
        {"keypad minus pressed", [&] { board.OnHookKey(keyPress(vk::kSubtract)); }, 0},
        {"keypad minus released again", [&] { board.OnHookKey(keyRelease(vk::kSubtract)); }, 1},
        {"a key the board has not", [&] { board.OnHookKey(keyPress(vk::kNumpad1 + 7)); }, 0},
        {"passes",
         [&] {
             time.set(readingAt(kNoon + 700));
             // Goes first, because the other passes work from the day-second it reads.
             board.clockPass();
             board.countdownPass();
             // Even this clearing, which changes what would be saved, stays silent: the listener
             // hears of the user's operations, not of passes.
             board.statePass(); // clears 대왕고룡, more than 60 s overdue
             board.summaryPass();
             board.pulsePass();
         },
         0},
        {"reset", [&] { board.clickReset(); }, 1},
        {"hidden page",
         [&] {
             board.setPageVisible(false);
             // Keys are ignored while the page is hidden, unlike clicks, so the session does not
             // change.
             board.OnHookKey(keyPress(vk::kDelete));
         },
         0},
    };
    for (const Step& step : steps) {
        const int before = listener.calls;
        step.act();
        // Compares the difference and does not stop on a failure, so one wrong step leaves the
        // later ones meaningful.
        EXPECT_EQ(listener.calls - before, step.calls) << step.what;
    }
    board.setSessionListener(nullptr);
    board.setPageVisible(true);
    // A reset on a shown page counted once above. With the listener gone it must run without one
    // and leave the total at 8, the sum of the steps.
    board.clickReset();
    EXPECT_EQ(listener.calls, 8);
}

} // namespace
} // namespace vek::test
