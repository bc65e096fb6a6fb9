#pragma once

#include "core/boards/BoardDisplay.h"
#include "core/boards/BoardEffects.h"
#include "core/boards/BoardOperation.h"
#include "core/boards/BoardSession.h"
#include "core/boards/LoopClock.h"
#include "core/boards/LoopErrorReporter.h"
#include "core/boards/LoopThreadStarter.h"
#include "core/boards/TimeSource.h"
#include "core/keys/HookKeyRecord.h"
#include "core/sounds/AlarmSound.h"
#include "core/voice/SpokenAlarm.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vek {

// State of one slot as a snapshot shows it.
struct SlotSnapshot
{
    bool running = false;   // false: Idle
    std::int32_t due = 0;   // day-second the monster is due (0 while Idle)
    std::int32_t state = 0; // Board::kLive .. Board::kKilled, meaningful while running
    std::int32_t correction = 0;
    std::int32_t pulse = 0;
    std::int32_t blink = 0;
    std::string countdown;
};

struct BoardSnapshot
{
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t daySecond = 0;
    bool alarmPending = false;
    bool minusTen = false;
    std::int32_t alarmKind = 0;
    bool alarmSwitch = true;
    std::int32_t mouseOption = 0;
    std::vector<SlotSnapshot> slots; // by key: slots[0] is key 1
};

// The engine every board shares: the record under one lock, the five loops, the slot refresh, the
// summary and the alarm rule. RuleBoard supplies a board file's slot table, periods, wordings and press
// rules.
//
// Threads: clicks, keys, option writes and pageStart()/stopLoops() come from the UI thread (any thread
// is safe); the passes run on the loop threads, or are called directly by tests and the scenario runner,
// which then run no threads. Every operation takes the record lock, collects what it shows, releases the
// lock and only then calls the display and the alarm player. Operations are delivered one at a time, so the
// display sees them in the order the record changed.
//
// Day-second: counted from the local midnight of the day of the first good clock reading, so it runs on
// past 86399 after midnight and timers started before midnight come due after it like any other. When
// the local time cannot be read, hour, minute and second are -1 and the day-second is -3661. A reading
// with a counted time (see TimeSource.h) gives the day-second; its wall time is only shown, so a clock
// that counts on through daylight-saving changes and clock steps keeps the timers where they were.
//
// Loops: threads of normal priority, each one pass then its period of sleep; stopLoops() wakes them
// from the sleep. A loop whose next passes cannot change anything parks instead of sleeping on: the
// state, countdown and summary loops while no slot runs, the pulse loop while every pulse counter has
// reached kPulseThreshold, the clock loop while no slot runs and the page is hidden. Every operation of
// the player (a click, a key, a reset, a restore) wakes the parked loops, and each runs its next pass
// where that would have fallen had it kept running: on its own grid, a whole number of periods after the
// last pass it skipped. So every pass that runs falls where it always did; an idle board wakes once a
// second while its page is shown, and not at all while it is hidden. As the clock loop keeps the
// day-second, an operation made while it is parked reads the clock first, and a page shown again reads
// it at once (its clock text is the time now), before the loop's next pass on its grid.
//
// Session: sessionState() gives what a restart needs, with due moments as seconds since the epoch;
// pageStart(session) takes it back after the reset and before the loops start. After every click or
// key that changed it, the session listener is told, outside the locks; the loop passes never tell it
// (the one change a pass makes, a slot's leaving once overdue, is made again by the restore).
//
// Spoken alarm: while one is set (setSpokenAlarm) and it has the board's names (Config::voiceBoard), no alarm
// wave is played by the board; instead every slot that enters Ready is handed to it by name, the slots of one
// pass together in board order, after the pass's effects and outside both locks, and only while the alarm
// switch is on. A slot enters Ready when a pass finds it Ready and the pass before did not, so a slot started
// while another is Ready is announced when it turns Ready itself. The owed alarm is settled as without it, so
// turning the spoken alarm off leaves the alarm rule where it would be.
//
// Sharing: after every click or key that changed timers, the operation listener is told the state of the
// slots the operation touched, outside the locks (BoardOperation.h); applySlotStates() shows the slots as
// another member's operations left them, at once, and runs the alarm rule on them as on a local start.
// "리셋" is not an operation: it stays on this board.
//
// Idle is kept as a flag of its own, not as a due time of 0: a running slot whose due time comes to 0
// (a shift, a day-second near 0) keeps running and shows d = due - day-second like any other.
class Board
{
public:
    enum Loop
    {
        kClockLoop,
        kStateLoop,
        kCountdownLoop,
        kSummaryLoop,
        kPulseLoop,
        kLoopCount
    };

    static constexpr std::int32_t kLive = 0;
    static constexpr std::int32_t kReady = 1;
    static constexpr std::int32_t kCounting = 2;
    static constexpr std::int32_t kKilled = 3; // chain boards only

    // A press starts (rather than clears) a slot once its pulse counter has reached this.
    static constexpr std::int32_t kPulseThreshold = 50;

    // What sets the two boards apart besides their hooks.
    struct Config
    {
        std::vector<std::string> labels; // by key
        std::array<std::chrono::milliseconds, kLoopCount> periods;
        // Leads the loop threads' names ("hyul-state"), so that top -H tells who spends the CPU.
        std::string threadTag;
        // The longest time any press starts a slot for: how far ahead a restored due moment may lie.
        std::int32_t longestRespawn = 0;
        // A running slot is Ready (and owes its alarm) while less than this is left.
        std::int32_t readySeconds = 10;
        // Which board the spoken alarm names the slots of; none for a board it has no names of, which
        // sounds its alarm wave with the spoken alarm on too.
        std::optional<VoiceBoard> voiceBoard;
    };

    virtual ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Page start: sets the slot labels, resets, then starts the five loop threads in the order clock,
    // state, countdown, summary, pulse. A loop that cannot start is reported ("thread 1 Error" ...) and
    // the next one is started all the same.
    void pageStart(const BoardSession* session = nullptr);
    // The first two steps of pageStart() without threads: for tests and the scenario runner.
    void setUpPage();
    void startLoops();
    // Asks all loops to stop, wakes them and waits for them. Idempotent; the destructors call it.
    void stopLoops();

    // The page shows or hides; a new board counts as hidden until told otherwise. Shown again while the
    // clock loop is parked, the page gets the time at once.
    void setPageVisible(bool visible);
    bool pageVisible() const;

    // A key from the key listener; ignored unless the page is visible.
    void OnHookKey(const HookKeyRecord& record);
    void clickSlot(int key); // key 1..slotCount(); others are ignored
    void clickReset();
    void clickMinusTen(bool ticked); // the box's tick after the click
    bool minusTen() const;

    // Written by the main window.
    void setAlarmKind(std::int32_t kind);
    std::int32_t alarmKind() const;
    void setAlarmSwitch(bool on); // off: a Ready slot settles the owed alarm without playing it
    bool alarmSwitch() const;
    void setMouseOption(std::int32_t value);
    std::int32_t mouseOption() const;
    // "음성 알림": null (the default) for the alarm wave of the alarm rule. What is set must outlive the
    // board's loops: a pass under way may still announce to the one set before.
    void setSpokenAlarm(SpokenAlarm* voice);
    SpokenAlarm* spokenAlarm() const;

    int slotCount() const;
    // The loop's sleep after each pass.
    std::chrono::milliseconds loopPeriod(Loop loop) const;

    // One pass of each loop, as the loop threads run them.
    void clockPass();
    void statePass();
    void countdownPass();
    void summaryPass();
    void pulsePass();
    // The same as `count` pulse passes in a row, in constant time.
    void pulsePasses(std::int64_t count);

    BoardSnapshot snapshot() const;

    // What the session file keeps of this board; empty until the clock has been read once, and while
    // the local time cannot be read.
    std::optional<BoardSession> sessionState() const;
    // Reads the clock, then takes back the running slots, corrections, "- 10 초", Killed marks and the
    // owed alarm, and shows the slots' states and the summary at once. Due moments more than
    // kSessionMaxAge back are dropped, as are keys the board does not have and slots whose times no
    // press could have made (sessionSlotIsBelievable). Nothing is restored while the local time cannot
    // be read. Meant for page start, between the reset and the loops. Returns how many slots were
    // dropped as unbelievable, which the player is told.
    int restoreSession(const BoardSession& session);
    // What the last restore dropped as unbelievable; 0 before any.
    int droppedAtRestore() const;
    // Null to stop telling.
    void setSessionListener(SessionListener* listener);

    // Null to stop telling.
    void setOperationListener(BoardOperationListener* listener);
    // The counted time of the last clock reading tied to the boot clock; empty before the first reading,
    // while the local time cannot be read, and when the time source gives no boot clock.
    std::optional<BoardClockLink> clockLink() const;
    // Every slot, in key order.
    std::vector<BoardSlotState> slotStates() const;
    // Shows these slots as they are given (keys the board does not have are ignored), at once, as one
    // operation of the display: running with their due day-seconds, or not, with their Killed marks and
    // corrections. A slot that starts running (or runs again with another due moment and the same
    // correction, as a restart does) owes the alarm as a local start does, unless it is overdue already;
    // a slot given as it is shown changes nothing. The session listener is told; the operation listener
    // is not: this is no operation of this board's player.
    void applySlotStates(std::span<const BoardSlotState> slots);

    static const std::array<const char*, kLoopCount> kLoopErrorTexts;

protected:
    // A slot's record is what a snapshot shows of it, and its label.
    struct Slot : SlotSnapshot
    {
        std::string label;
        // What the texts were last written for: a pass rewrites them only when it changed.
        std::int32_t countdownSeconds = 0; // the remaining time `countdown` reads, once valid
        bool countdownValid = false;
        std::int32_t correctionMarked = 0; // the correction `correctionMark` reads
        std::string correctionMark;
    };

    Board(Config config, BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm,
          LoopErrorReporter& errors, LoopThreadStarter& starter, LoopClock& loopClock);

    // Hooks of the board's rule. All run with the record lock held and add what they show to `fx`.
    virtual void pressLocked(int index, BoardEffects& fx) = 0;    // a click on the slot
    virtual void digitKeyLocked(int index, BoardEffects& fx) = 0; // its keypad digit
    virtual void resetLocked(BoardEffects& fx);
    virtual void beforeStateSlotsLocked(BoardEffects& /*fx*/) {}
    // Appends summary line `line` (0..2) for the slot at `index`, with its time text, to `out`.
    virtual void appendSummaryLineLocked(int index, int line, std::string_view time,
                                         std::string& out) const = 0;

    // Helpers for the hooks, lock held.
    void startSlotLocked(int index, std::int32_t seconds, BoardEffects& fx);
    void clearSlotLocked(int index, BoardEffects& fx);
    void showIdleLocked(int index, BoardEffects& fx);
    void shiftSlotLocked(int index);
    // Reads and zeroes the slot's pulse counter: true when it had reached the threshold.
    bool takePulseLocked(int index);
    std::int32_t remainingLocked(int index) const;

    // The session changed; told to the listener when the user operation ends.
    void sessionChangedLocked() { m_sessionChanged = true; }
    // The user operation touched the slot: its state is told to the operation listener when it ends.
    void touchLocked(int index) { m_touched |= std::uint32_t(1) << index; }

    static std::int32_t clampToInt32(std::int64_t value);
    static int keyOf(int index) { return index + 1; }

    std::vector<Slot> m_slots;
    std::int32_t m_hour = 0;
    std::int32_t m_minute = 0;
    std::int32_t m_second = 0;
    std::int32_t m_daySecond = 0;
    bool m_alarmPending = false;
    bool m_minusTen = false;

private:
    template <typename Work> void operate(Work&& work);
    // operate() for a pass that evaluates the slots: with a spoken alarm, announces the slots that
    // entered Ready once the pass is delivered.
    template <typename Work> void operateAnnouncing(Work&& work);
    template <typename Work> void act(Work&& work);
    template <typename Work> void actAnnouncing(Work&& work);
    template <typename Work> auto asOperation(Work& work);
    void wakeLoops();
    void applyClockReadingLocked(const LocalTimeReading& reading, BoardEffects& fx);
    void catchUpClockLocked(BoardEffects& fx);
    void deliver(const BoardEffects& fx);
    void refreshLocked(int index, BoardEffects& fx);
    void evaluateSlotLocked(int index, BoardEffects& fx);
    void summaryLocked(BoardEffects& fx);
    void updateCountdownLocked(int index);
    void appendRemainingTextLocked(int index, std::int32_t remaining, std::string& out) const;
    void notifySession();
    // A click or key on slots: the work, then the operation listener with the slots it touched.
    template <typename Work> void slotOperation(Work&& work);
    BoardSlotState slotStateLocked(int index) const;
    bool anyPulseBelowThresholdLocked() const;
    bool anySlotRunningLocked() const;
    bool loopIdleLocked(Loop loop) const;
    void runLoop(Loop loop);
    void runPass(Loop loop);

    const Config m_config;
    BoardDisplay& m_display;
    TimeSource& m_time;
    AlarmPlayer& m_alarm;
    LoopErrorReporter& m_errors;
    LoopThreadStarter& m_starter;
    LoopClock& m_loopClock;

    std::optional<std::int64_t> m_firstDay; // local date of the first good clock reading
    // The last good clock reading as both a day-second and an epoch second; none while the local
    // time cannot be read.
    std::optional<ClockAnchor> m_anchor;
    std::int32_t m_alarmSince = 0; // day-second of the start that set the owed alarm
    bool m_sessionChanged = false;
    int m_droppedAtRestore = 0; // under m_mutex
    std::atomic<SessionListener*> m_sessionListener{nullptr};
    std::atomic<BoardOperationListener*> m_operationListener{nullptr};
    std::uint32_t m_touched = 0;               // bit i: the user operation touched slot i (under m_mutex)
    std::optional<BoardClockLink> m_clockLink; // under m_mutex

    std::atomic<std::int32_t> m_alarmKind{0};
    std::atomic<bool> m_alarmSwitch{true};
    std::atomic<std::int32_t> m_mouseOption{0};
    std::atomic<bool> m_visible{false};
    std::atomic<SpokenAlarm*> m_spokenAlarm{nullptr};
    // The spoken alarm as the pass under way read it, and the slots that entered Ready in it; under
    // m_mutex.
    SpokenAlarm* m_passVoice = nullptr;
    VoiceSlotMask m_readyEntered = 0;

    // Order: m_deliveryMutex, then m_mutex. m_deliveryMutex keeps one operation's record change and its
    // display calls together, so no stale text overtakes a newer one.
    mutable std::mutex m_deliveryMutex;
    // Every operation's batch, under m_deliveryMutex: kept so that its storage is reused.
    BoardEffects m_effects;
    mutable std::mutex m_mutex;
    std::string m_summaryTime; // under m_mutex
    std::condition_variable m_wake;
    // Counts the player's operations: a parked loop wakes when it moves. Under m_mutex.
    std::uint64_t m_operations = 0;
    // The clock loop is parked: nothing keeps the day-second. Under m_mutex.
    bool m_clockParked = false;
    bool m_stopRequested = false;
    bool m_loopsStarted = false;
    std::array<std::thread, kLoopCount> m_threads;
};

} // namespace vek
