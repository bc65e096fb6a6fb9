#include "core/boards/Board.h"

#include "core/ResourceIds.h"
#include "core/boards/TimeText.h"

#include <limits>
#include <pthread.h>
#include <utility>

namespace vek {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
// What second + 60 × minute + 3600 × hour gives when the clock reads -1:-1:-1.
constexpr std::int32_t kFailedDaySecond = -3661;
constexpr std::int32_t kShiftSeconds = 10;
constexpr std::int32_t kSummaryHorizon = 5000;
constexpr std::int32_t kPulseWrapAbove = 500000;
constexpr std::int32_t kPulseWrapTo = 10000;
constexpr std::int32_t kPulseStep = 3;

const char* const kLiveMark = "▶▶LIVE◀◀\n";
const char* const kReadyMark = "▷▶READY◀◁\n";
const char* const kCountingMark = "▷DIE◁\n";

// The first instant of the grid next, next + period, next + 2 × period ... that is not before `now`.
LoopClock::Instant onGridFrom(LoopClock::Instant next, std::chrono::milliseconds period,
                              LoopClock::Instant now)
{
    if (now <= next)
        return next;
    const auto step = std::chrono::duration_cast<LoopClock::Instant::duration>(period);
    const auto steps = ((now - next) + step - LoopClock::Instant::duration(1)) / step;
    return next + steps * step;
}

} // namespace

const std::array<const char*, Board::kLoopCount> Board::kLoopErrorTexts = {
    "thread 1 Error", "thread 2Error", "thread 3Error", "thread 4 Error", "thread 5 Error"};

Board::Board(Config config, BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm,
             LoopErrorReporter& errors, LoopThreadStarter& starter, LoopClock& loopClock)
    : m_slots(config.labels.size()), m_config(std::move(config)), m_display(display), m_time(time),
      m_alarm(alarm), m_errors(errors), m_starter(starter), m_loopClock(loopClock)
{
}

Board::~Board()
{
    stopLoops();
}

template <typename Work> void Board::operate(Work&& work)
{
    std::lock_guard delivery(m_deliveryMutex);
    BoardEffects& fx = m_effects;
    fx.clear();
    {
        std::lock_guard lock(m_mutex);
        work(fx);
    }
    deliver(fx);
}

template <typename Work> void Board::operateAnnouncing(Work&& work)
{
    SpokenAlarm* voice = nullptr;
    VoiceSlotMask entered = 0;
    std::int32_t kind = 0;
    operate([&](BoardEffects& fx) {
        m_passVoice = m_config.voiceBoard ? m_spokenAlarm.load() : nullptr;
        m_readyEntered = 0;
        work(fx);
        if (m_passVoice != nullptr && m_alarmSwitch) {
            voice = m_passVoice;
            entered = m_readyEntered;
            kind = m_alarmKind;
        }
        m_passVoice = nullptr;
    });
    // Outside both locks, after the pass's texts: the announcer only queues it.
    if (voice != nullptr && entered != 0)
        voice->announce(*m_config.voiceBoard, entered, kind);
}

// The work of an operation, lock held: the clock caught up, the work, and the operation counted.
template <typename Work> auto Board::asOperation(Work& work)
{
    return [this, &work](BoardEffects& fx) {
        catchUpClockLocked(fx);
        work(fx);
        ++m_operations;
    };
}

// An operation of the player: as operate(), with the clock caught up first (catchUpClockLocked), then the
// loops are woken, as it may have given a parked one work.
template <typename Work> void Board::act(Work&& work)
{
    operate(asOperation(work));
    wakeLoops();
}

// act() for what evaluates slots as a pass does (a restore, states from the party): the slots that enter
// Ready are announced.
template <typename Work> void Board::actAnnouncing(Work&& work)
{
    operateAnnouncing(asOperation(work));
    wakeLoops();
}

// A parked clock loop keeps no counted time: an operation then reads the clock first, so that it counts
// from the time it is made, not from the reading the loop made before it parked.
void Board::catchUpClockLocked(BoardEffects& fx)
{
    if (m_clockParked)
        applyClockReadingLocked(m_time.now(), fx);
}

void Board::wakeLoops()
{
    m_loopClock.wakeAll(m_wake);
}

void Board::deliver(const BoardEffects& fx)
{
    // The display gets the operation's effects in one batch; an alarm is played where it falls among
    // them, so the effects before it reach the display first.
    const BoardEffects::Batch all = fx.effects();
    auto first = all.begin();
    for (auto effect = all.begin(); effect != all.end(); ++effect) {
        if (effect->kind != BoardEffects::Kind::Alarm)
            continue;
        if (first != effect)
            m_display.apply(BoardEffects::Batch(first, effect));
        PlayAlarmSound(m_alarm, effect->value);
        first = effect + 1;
    }
    if (first != all.end())
        m_display.apply(BoardEffects::Batch(first, all.end()));
}

// ---- page and loops ----

void Board::pageStart(const BoardSession* session)
{
    setUpPage();
    if (session != nullptr)
        restoreSession(*session);
    startLoops();
}

void Board::setUpPage()
{
    act([&](BoardEffects& fx) {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            m_slots[i].label = m_config.labels[i];
        resetLocked(fx);
        // The page start's reset is no change of the session: the session may be restored next.
        m_sessionChanged = false;
    });
}

void Board::startLoops()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_loopsStarted || m_stopRequested)
            return;
        m_loopsStarted = true;
    }
    for (int i = 0; i < kLoopCount; ++i) {
        const auto loop = static_cast<Loop>(i);
        if (!m_starter.start(
                i + 1, [this, loop] { runLoop(loop); }, m_threads[i]))
            m_errors.reportLoopStartFailure(kLoopErrorTexts[i]);
    }
}

void Board::stopLoops()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wakeLoops();
    for (auto& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void Board::runLoop(Loop loop)
{
    static constexpr std::array<const char*, kLoopCount> kLoopNames = {"clock", "state", "countdown",
                                                                       "summary", "pulse"};
    // Linux keeps 15 bytes of a thread's name.
    const std::string name = (m_config.threadTag + "-" + kLoopNames[loop]).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    const auto period = m_config.periods[loop];
    std::unique_lock lock(m_mutex);
    LoopClock::Instant next = m_loopClock.now(); // the first pass at once
    bool parked = false;
    std::uint64_t seen = m_operations;
    while (!m_stopRequested) {
        if (parked) {
            if (m_operations == seen && loopIdleLocked(loop)) {
                m_loopClock.sleep(lock, m_wake);
                continue;
            }
            if (loop == kClockLoop)
                m_clockParked = false;
            // The passes skipped meanwhile would have found nothing to do; the next one falls where it
            // would have, had the loop run on. `next` is where the first skipped pass would have fallen
            // (a skipped pass takes no time worth counting).
            parked = false;
            next = onGridFrom(next, period, m_loopClock.now());
        }
        if (m_loopClock.now() < next) {
            m_loopClock.sleepUntil(lock, m_wake, next);
            continue;
        }
        seen = m_operations;
        lock.unlock();
        runPass(loop);
        lock.lock();
        // One pass, then the period of sleep.
        next = m_loopClock.now() + period;
        // Looked at after the pass, lock held: an operation since the pass began may have changed what
        // the pass saw, so the loop parks only when there was none.
        parked = m_operations == seen && loopIdleLocked(loop);
        if (loop == kClockLoop)
            m_clockParked = parked;
    }
    if (loop == kClockLoop)
        m_clockParked = false;
}

// Whether, after the pass it has just made, this loop's passes would change nothing anyone sees until the
// player's next operation (the one thing that starts a slot or zeroes a pulse counter).
bool Board::loopIdleLocked(Loop loop) const
{
    switch (loop) {
    case kClockLoop:
        // Its time is shown only on a shown page and counted only by passes over running slots; an
        // operation or the page's showing reads the clock afresh (catchUpClockLocked, setPageVisible).
        return !m_visible && !anySlotRunningLocked();
    case kStateLoop:
        // It refreshes running slots only. It also clears an Idle slot that leaves once overdue again,
        // which shows the bare label and idle icon it shows already: every way to Idle shows them.
    case kCountdownLoop:
        // An Idle slot's countdown text is shown nowhere: a start writes the slot's afresh.
    case kSummaryLoop:
        // With no slot running the summary is three empty lines, which the pass just wrote over
        // whatever was there (a board's reset may write its placeholder).
        return !anySlotRunningLocked();
    case kPulseLoop:
        // Only a press reads the counters, and it only asks whether one has reached the threshold.
        return !anyPulseBelowThresholdLocked();
    case kLoopCount:
        break;
    }
    return false;
}

void Board::runPass(Loop loop)
{
    switch (loop) {
    case kClockLoop:
        clockPass();
        break;
    case kStateLoop:
        statePass();
        break;
    case kCountdownLoop:
        countdownPass();
        break;
    case kSummaryLoop:
        summaryPass();
        break;
    case kPulseLoop:
    case kLoopCount:
        pulsePass();
        break;
    }
}

bool Board::anyPulseBelowThresholdLocked() const
{
    for (const auto& slot : m_slots) {
        if (slot.pulse < kPulseThreshold)
            return true;
    }
    return false;
}

bool Board::anySlotRunningLocked() const
{
    for (const auto& slot : m_slots) {
        if (slot.running)
            return true;
    }
    return false;
}

// ---- UI operations ----

void Board::setPageVisible(bool visible)
{
    bool catchUp = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_visible == visible)
            return;
        m_visible = visible;
        catchUp = visible && m_clockParked;
    }
    if (!catchUp)
        return;
    // The page shows the time now, not the last one read before the clock loop parked; the loop passes
    // next on its grid.
    clockPass();
    wakeLoops();
}

bool Board::pageVisible() const
{
    return m_visible;
}

void Board::OnHookKey(const HookKeyRecord& record)
{
    if (!m_visible)
        return;
    if (record.virtualKey == vk::kSubtract) {
        if (record.isRelease()) {
            act([&](BoardEffects& fx) {
                m_minusTen = !m_minusTen;
                sessionChangedLocked();
                fx.minusTenCheck(m_minusTen);
            });
            notifySession();
        }
        return;
    }
    if (record.isRelease())
        return;
    if (record.virtualKey == vk::kDelete) {
        clickReset();
        return;
    }
    if (record.virtualKey >= vk::kNumpad1 && record.virtualKey < vk::kNumpad1 + std::uint32_t(slotCount())) {
        const int index = int(record.virtualKey - vk::kNumpad1);
        slotOperation([&](BoardEffects& fx) { digitKeyLocked(index, fx); });
        notifySession();
    }
}

void Board::clickSlot(int key)
{
    if (key < 1 || key > slotCount())
        return;
    slotOperation([&](BoardEffects& fx) { pressLocked(key - 1, fx); });
    notifySession();
}

void Board::clickReset()
{
    act([&](BoardEffects& fx) { resetLocked(fx); });
    notifySession();
}

void Board::clickMinusTen(bool ticked)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_minusTen != ticked)
            sessionChangedLocked();
        m_minusTen = ticked;
        ++m_operations;
    }
    wakeLoops();
    notifySession();
}

void Board::setSessionListener(SessionListener* listener)
{
    m_sessionListener = listener;
}

template <typename Work> void Board::slotOperation(Work&& work)
{
    BoardOperationListener* const listener = m_operationListener.load();
    BoardOperation operation;
    act([&](BoardEffects& fx) {
        m_touched = 0; // what a pass touched since is no operation
        work(fx);
        if (listener != nullptr) {
            for (int i = 0; i < slotCount(); ++i) {
                if (m_touched & (std::uint32_t(1) << i))
                    operation.slots.push_back(slotStateLocked(i));
            }
            operation.clock = m_clockLink;
        }
        m_touched = 0;
    });
    if (listener != nullptr && !operation.slots.empty())
        listener->boardOperated(operation);
}

void Board::notifySession()
{
    {
        std::lock_guard lock(m_mutex);
        if (!std::exchange(m_sessionChanged, false))
            return;
    }
    if (SessionListener* listener = m_sessionListener.load())
        listener->boardSessionChanged();
}

bool Board::minusTen() const
{
    std::lock_guard lock(m_mutex);
    return m_minusTen;
}

void Board::setAlarmKind(std::int32_t kind)
{
    m_alarmKind = kind;
}

std::int32_t Board::alarmKind() const
{
    return m_alarmKind;
}

void Board::setAlarmSwitch(bool on)
{
    m_alarmSwitch = on;
}

bool Board::alarmSwitch() const
{
    return m_alarmSwitch;
}

void Board::setMouseOption(std::int32_t value)
{
    m_mouseOption = value;
}

std::int32_t Board::mouseOption() const
{
    return m_mouseOption;
}

void Board::setSpokenAlarm(SpokenAlarm* voice)
{
    m_spokenAlarm = voice;
}

SpokenAlarm* Board::spokenAlarm() const
{
    return m_spokenAlarm;
}

int Board::slotCount() const
{
    return int(m_config.labels.size());
}

std::chrono::milliseconds Board::loopPeriod(Loop loop) const
{
    return m_config.periods[loop];
}

// ---- hooks' helpers ----

void Board::resetLocked(BoardEffects& fx)
{
    for (auto& slot : m_slots) {
        slot.running = false;
        slot.due = 0;
    }
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        fx.slotText(keyOf(int(i)), m_slots[i].label);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        fx.slotIcon(keyOf(int(i)), res::kIconIdle);
    m_alarmPending = false;
    sessionChangedLocked();
}

void Board::startSlotLocked(int index, std::int32_t seconds, BoardEffects& fx)
{
    Slot& slot = m_slots[index];
    fx.slotText(keyOf(index), slot.label + "\n");
    slot.due = clampToInt32(std::int64_t(m_daySecond) + seconds);
    slot.running = true;
    // The countdown text an idle slot kept is a meaningless negative count; a state pass that comes
    // before the next countdown pass would show it under the new mark.
    updateCountdownLocked(index);
    fx.slotIcon(keyOf(index), res::kIconCounting);
    m_alarmPending = true;
    m_alarmSince = m_daySecond;
    sessionChangedLocked();
    touchLocked(index);
}

void Board::clearSlotLocked(int index, BoardEffects& fx)
{
    if (m_slots[index].running)
        sessionChangedLocked();
    m_slots[index].running = false;
    m_slots[index].due = 0;
    showIdleLocked(index, fx);
    touchLocked(index);
}

void Board::showIdleLocked(int index, BoardEffects& fx)
{
    fx.slotText(keyOf(index), m_slots[index].label);
    fx.slotIcon(keyOf(index), res::kIconIdle);
}

void Board::shiftSlotLocked(int index)
{
    Slot& slot = m_slots[index];
    if (!slot.running)
        return;
    sessionChangedLocked();
    touchLocked(index);
    slot.due = clampToInt32(std::int64_t(slot.due) - kShiftSeconds);
    slot.correction = clampToInt32(std::int64_t(slot.correction) - kShiftSeconds);
}

bool Board::takePulseLocked(int index)
{
    const bool reached = m_slots[index].pulse >= kPulseThreshold;
    m_slots[index].pulse = 0;
    return reached;
}

std::int32_t Board::remainingLocked(int index) const
{
    return clampToInt32(std::int64_t(m_slots[index].due) - m_daySecond);
}

std::int32_t Board::clampToInt32(std::int64_t value)
{
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(value < low ? low : value > high ? high : value);
}

// ---- passes ----

void Board::clockPass()
{
    const LocalTimeReading reading = m_time.now();
    operate([&](BoardEffects& fx) { applyClockReadingLocked(reading, fx); });
}

void Board::applyClockReadingLocked(const LocalTimeReading& reading, BoardEffects& fx)
{
    if (reading.ok) {
        // The label shows the wall time; the timers count by the counted time where there is one.
        const CountedTime counted = reading.counted.value_or(
            CountedTime{reading.dayNumber, reading.second + 60 * reading.minute + 3600 * reading.hour});
        if (!m_firstDay)
            m_firstDay = counted.dayNumber;
        m_hour = reading.hour;
        m_minute = reading.minute;
        m_second = reading.second;
        const std::int64_t days = counted.dayNumber - *m_firstDay;
        m_daySecond = clampToInt32(days * kSecondsPerDay + counted.secondOfDay);
        m_anchor = ClockAnchor{m_daySecond, reading.epoch};
        if (reading.counted && reading.counted->bootNanos)
            m_clockLink = BoardClockLink{std::int64_t(m_daySecond) * 1000 + counted.nanos / 1'000'000,
                                         *reading.counted->bootNanos};
        else
            m_clockLink.reset();
    } else {
        m_hour = m_minute = m_second = -1;
        m_daySecond = kFailedDaySecond;
        m_anchor.reset();
        m_clockLink.reset();
    }
    appendClockText(fx.textOf(BoardEffects::Kind::ClockText, 0), m_hour, m_minute, m_second);
}

void Board::statePass()
{
    operateAnnouncing([&](BoardEffects& fx) {
        beforeStateSlotsLocked(fx);
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            evaluateSlotLocked(int(i), fx);
    });
}

void Board::evaluateSlotLocked(int index, BoardEffects& fx)
{
    Slot& slot = m_slots[index];
    if (!slot.running)
        return;
    const std::int32_t d = remainingLocked(index);
    if (d < 0) {
        slot.state = kLive;
    } else if (d < m_config.readySeconds) {
        if (slot.state != kReady)
            m_readyEntered |= voiceSlotBit(index);
        slot.state = kReady;
        slot.blink = slot.blink ? 0 : 1;
    } else {
        slot.state = kCounting;
    }
    refreshLocked(index, fx);
}

void Board::refreshLocked(int index, BoardEffects& fx)
{
    Slot& slot = m_slots[index];
    const int key = keyOf(index);
    if (slot.correction != slot.correctionMarked) {
        slot.correctionMark = correctionText(slot.correction);
        slot.correctionMarked = slot.correction;
    }
    // Written in place: a pass that shows what it showed before copies the same few bytes again.
    const auto slotText = [&](const char* mark) {
        fx.textOf(BoardEffects::Kind::SlotText, key)
            .append(slot.label)
            .append(mark)
            .append(slot.countdown)
            .append(slot.correctionMark);
    };
    if (slot.state == kLive) {
        slotText(kLiveMark);
        fx.slotIcon(key, res::kIconLive);
    } else if (slot.state == kReady) {
        fx.slotIcon(key, slot.blink ? res::kIconReadyRed : res::kIconReadyGreen);
        slotText(kReadyMark);
        // Testing and clearing the owed alarm is one step under the lock: one start, one alarm. The
        // spoken alarm speaks instead (operateAnnouncing).
        if (m_alarmPending) {
            m_alarmPending = false;
            if (m_alarmSwitch && m_passVoice == nullptr)
                fx.alarm(m_alarmKind);
        }
    } else {
        slotText(kCountingMark);
        fx.slotIcon(key, res::kIconCounting);
    }
}

void Board::countdownPass()
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        updateCountdownLocked(int(i));
}

void Board::updateCountdownLocked(int index)
{
    Slot& slot = m_slots[index];
    const std::int32_t remaining = remainingLocked(index);
    if (slot.countdownValid && slot.countdownSeconds == remaining)
        return;
    slot.countdown.clear();
    appendTimeText(slot.countdown, remaining);
    slot.countdownSeconds = remaining;
    slot.countdownValid = true;
}

void Board::appendRemainingTextLocked(int index, std::int32_t remaining, std::string& out) const
{
    // The countdown pass has mostly written this very text already.
    const Slot& slot = m_slots[index];
    if (slot.countdownValid && slot.countdownSeconds == remaining)
        out += slot.countdown;
    else
        appendTimeText(out, remaining);
}

void Board::summaryPass()
{
    operate([&](BoardEffects& fx) { summaryLocked(fx); });
}

void Board::summaryLocked(BoardEffects& fx)
{
    constexpr int kPicks = 3;
    int picks[kPicks] = {-1, -1, -1};
    std::int32_t remaining[kPicks] = {0, 0, 0};
    for (int p = 0; p < kPicks; ++p) {
        for (int i = 0; i < slotCount(); ++i) {
            if (!m_slots[i].running || i == picks[0] || i == picks[1])
                continue;
            const std::int32_t d = remainingLocked(i);
            if (d <= 0 || d >= kSummaryHorizon)
                continue;
            if (picks[p] < 0 || d < remaining[p]) {
                picks[p] = i;
                remaining[p] = d;
            }
        }
    }
    std::string& text = fx.textOf(BoardEffects::Kind::SummaryText, 0);
    for (int p = 0; p < kPicks; ++p) {
        if (p > 0)
            text += "\r\n";
        if (picks[p] >= 0) {
            m_summaryTime.clear();
            appendRemainingTextLocked(picks[p], remaining[p], m_summaryTime);
            appendSummaryLineLocked(picks[p], p, m_summaryTime, text);
        }
    }
}

void Board::pulsePass()
{
    pulsePasses(1);
}

void Board::pulsePasses(std::int64_t count)
{
    std::lock_guard lock(m_mutex);
    for (auto& slot : m_slots) {
        std::int64_t left = count;
        while (left > 0) {
            if (slot.pulse > kPulseWrapAbove)
                slot.pulse = kPulseWrapTo;
            // Passes until the counter would pass the wrap mark, all in one step.
            const std::int64_t run =
                std::min<std::int64_t>(left, (kPulseWrapAbove - slot.pulse) / kPulseStep + 1);
            slot.pulse = std::int32_t(slot.pulse + run * kPulseStep);
            left -= run;
        }
    }
}

BoardSnapshot Board::snapshot() const
{
    std::lock_guard lock(m_mutex);
    BoardSnapshot shot;
    shot.hour = m_hour;
    shot.minute = m_minute;
    shot.second = m_second;
    shot.daySecond = m_daySecond;
    shot.alarmPending = m_alarmPending;
    shot.minusTen = m_minusTen;
    shot.alarmKind = m_alarmKind;
    shot.alarmSwitch = m_alarmSwitch;
    shot.mouseOption = m_mouseOption;
    for (const auto& slot : m_slots)
        shot.slots.push_back(slot); // the record without its label
    return shot;
}

} // namespace vek

namespace vek {

// ---- session ----

std::optional<BoardSession> Board::sessionState() const
{
    std::lock_guard lock(m_mutex);
    if (!m_anchor)
        return std::nullopt;
    BoardSession session;
    session.minusTen = m_minusTen;
    if (m_alarmPending)
        session.alarmOwedSince = m_anchor->toEpoch(m_alarmSince);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (slot.running)
            session.running.push_back({keyOf(int(i)), m_anchor->toEpoch(slot.due), slot.correction});
        if (slot.state == kKilled)
            session.killed.push_back(keyOf(int(i)));
    }
    return session;
}

int Board::droppedAtRestore() const
{
    std::lock_guard lock(m_mutex);
    return m_droppedAtRestore;
}

int Board::restoreSession(const BoardSession& session)
{
    clockPass();
    int dropped = 0;
    // A restore is an operation: the loops are woken as after one.
    actAnnouncing([&](BoardEffects& fx) {
        if (!m_anchor)
            return;
        const ClockAnchor anchor = *m_anchor;
        const std::int64_t now = anchor.epoch;
        m_minusTen = session.minusTen;
        fx.minusTenCheck(m_minusTen);
        for (const int key : session.killed) {
            if (key >= 1 && key <= slotCount())
                m_slots[key - 1].state = kKilled;
        }
        // The owed alarm is settled by the first Ready after the start that owed it. A slot that has
        // gone through its Ready since then (it is Live now) has settled it, as it would have had the
        // overlay run all along; a slot Ready right now still plays it.
        bool owed = session.alarmOwedSince.has_value();
        for (const SessionSlot& saved : session.running) {
            if (saved.key < 1 || saved.key > slotCount() || saved.due < now - kSessionMaxAge)
                continue;
            if (!sessionSlotIsBelievable(saved, now, m_config.longestRespawn)) {
                ++dropped;
                continue;
            }
            const int index = saved.key - 1;
            Slot& slot = m_slots[index];
            slot.running = true;
            slot.due = anchor.toDaySecond(saved.due);
            slot.correction = saved.correction;
            updateCountdownLocked(index);
            if (owed && saved.due < now && saved.due >= *session.alarmOwedSince)
                owed = false;
        }
        m_alarmPending = owed;
        m_alarmSince = owed ? anchor.toDaySecond(*session.alarmOwedSince) : 0;
        beforeStateSlotsLocked(fx);
        for (int i = 0; i < slotCount(); ++i)
            evaluateSlotLocked(i, fx);
        summaryLocked(fx);
        m_droppedAtRestore = dropped;
        // What was restored is what the file holds, but for slots dropped as unbelievable: the next
        // write leaves them out.
        m_sessionChanged = false;
    });
    return dropped;
}

} // namespace vek

namespace vek {

// ---- sharing ----

void Board::setOperationListener(BoardOperationListener* listener)
{
    m_operationListener = listener;
}

std::optional<BoardClockLink> Board::clockLink() const
{
    std::lock_guard lock(m_mutex);
    return m_clockLink;
}

BoardSlotState Board::slotStateLocked(int index) const
{
    const Slot& slot = m_slots[index];
    BoardSlotState state;
    state.key = keyOf(index);
    state.running = slot.running;
    state.due = slot.running ? slot.due : 0;
    // A slot a chain starts again keeps its Killed mark until the next state pass: only a slot at rest
    // carries the mark anyone reads.
    state.killed = !slot.running && slot.state == kKilled;
    state.correction = slot.correction;
    return state;
}

std::vector<BoardSlotState> Board::slotStates() const
{
    std::lock_guard lock(m_mutex);
    std::vector<BoardSlotState> states;
    for (int i = 0; i < slotCount(); ++i)
        states.push_back(slotStateLocked(i));
    return states;
}

void Board::applySlotStates(std::span<const BoardSlotState> states)
{
    // Shown at once like an operation of the player's, which wakes the parked loops; a slot already
    // Ready is announced as a pass would.
    actAnnouncing([&](BoardEffects& fx) {
        bool changed = false;
        for (const BoardSlotState& given : states) {
            if (given.key < 1 || given.key > slotCount())
                continue;
            const int index = given.key - 1;
            Slot& slot = m_slots[index];
            BoardSlotState wanted = given;
            wanted.due = given.running ? given.due : 0;
            wanted.killed = !given.running && given.killed;
            if (slotStateLocked(index) == wanted)
                continue;
            changed = true;
            // A start, or a restart: a new due moment with the correction kept (a shift changes both).
            const bool started =
                wanted.running &&
                (!slot.running || (slot.due != wanted.due && slot.correction == wanted.correction));
            slot.correction = wanted.correction;
            slot.running = wanted.running;
            slot.due = wanted.due;
            if (wanted.running) {
                updateCountdownLocked(index);
                if (started && remainingLocked(index) >= 0) {
                    m_alarmPending = true;
                    m_alarmSince = m_daySecond;
                }
                evaluateSlotLocked(index, fx);
            } else {
                if (wanted.killed)
                    slot.state = kKilled;
                else if (slot.state == kKilled)
                    slot.state = kLive;
                showIdleLocked(index, fx);
            }
        }
        if (changed) {
            summaryLocked(fx);
            sessionChangedLocked();
        }
    });
    notifySession();
}

} // namespace vek
