#include "tools/vek-board-sim/ScenarioRunner.h"

#include "core/boards/BoardCatalog.h"
#include "core/boards/RuleBoard.h"
#include "core/sounds/AlarmSound.h"
#include "core/voice/SpokenAlarm.h"
#include "core/voice/VoicePhrase.h"

#include <array>
#include <charconv>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vek {

namespace {

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerDay = 86400 * kMsPerSecond;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The local clock on virtual time: day 0 00:00:00 at instant 0 until a `now` says otherwise.
class VirtualClock final : public TimeSource
{
public:
    void setInstant(std::int64_t ms) { m_instant = ms; }
    std::int64_t instant() const { return m_instant; }

    void setTimeOfDay(int hour, int minute, int second)
    {
        const std::int64_t day = floorDiv(absolute(), kMsPerDay);
        m_anchorAbsolute = day * kMsPerDay + (hour * 3600 + minute * 60 + second) * kMsPerSecond;
        m_anchorInstant = m_instant;
        m_failing = false;
    }
    void setFailing() { m_failing = true; }

    LocalTimeReading now() override
    {
        LocalTimeReading reading;
        if (m_failing)
            return reading;
        const std::int64_t abs = absolute();
        const std::int64_t day = floorDiv(abs, kMsPerDay);
        const std::int64_t second = (abs - day * kMsPerDay) / kMsPerSecond;
        reading.ok = true;
        reading.dayNumber = day;
        reading.hour = int(second / 3600);
        reading.minute = int(second / 60 % 60);
        reading.second = int(second % 60);
        return reading;
    }

private:
    std::int64_t absolute() const { return m_anchorAbsolute + (m_instant - m_anchorInstant); }

    std::int64_t m_instant = 0;
    std::int64_t m_anchorInstant = 0;
    std::int64_t m_anchorAbsolute = 0;
    bool m_failing = false;
};

std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        default:
            result += c;
        }
    }
    return result + "\"";
}

// Prints each effect as one line, and what the spoken alarm would say.
class PrintingDisplay final : public BoardDisplay,
                              public AlarmPlayer,
                              public LoopErrorReporter,
                              public SpokenAlarm
{
public:
    explicit PrintingDisplay(std::ostream& out) : m_out(out) {}

    void apply(BoardEffects::Batch batch) override
    {
        for (const BoardEffects::Effect& effect : batch)
            m_out << BoardEffects::describe(effect, quoted) << "\n";
    }
    // A sound of the list by its place in it, the same number as its alarm kind.
    void playWave(int waveId) override
    {
        if (const auto kind = alarmKindOfWave(waveId))
            m_out << "alarm " << *kind << "\n";
        else if (waveId == alarmWaveFor(-1))
            m_out << "alarm fallback\n";
        else
            m_out << "alarm wave " << waveId << "\n";
    }
    void reportLoopStartFailure(const std::string& text) override
    {
        m_out << "error " << quoted(text) << "\n";
    }
    void announce(VoiceBoard board, VoiceSlotMask slots, int alarmKind) override
    {
        m_out << "say " << alarmKind << " " << quoted(voicePhrase(board, slots)) << "\n";
    }

private:
    std::ostream& m_out;
};

template <typename Int> bool parseInteger(const std::string& word, Int& value, int base = 10)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, value, base);
    return error == std::errc() && end == last;
}

bool parseVirtualKey(const std::string& word, std::uint32_t& value)
{
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        return parseInteger(word.substr(2), value, 16);
    return parseInteger(word, value);
}

bool parseFlag(const std::string& word, bool& value)
{
    if (word != "0" && word != "1")
        return false;
    value = word == "1";
    return true;
}

bool parseTimeOfDay(const std::string& word, int& hour, int& minute, int& second)
{
    if (word.size() != 8 || word[2] != ':' || word[5] != ':')
        return false;
    return parseInteger(word.substr(0, 2), hour) && parseInteger(word.substr(3, 2), minute) &&
           parseInteger(word.substr(6, 2), second) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60;
}

} // namespace

// One script's board, clock and loop schedule.
class ScenarioRunner::Session
{
public:
    explicit Session(std::ostream& out) : m_display(out), m_out(out) {}

    // Runs one command line split into words; false when the line cannot be read.
    bool execute(const std::vector<std::string>& words);

private:
    bool makeBoard(const std::string& kind);
    void wait(std::int64_t ms);
    void dump();

    PrintingDisplay m_display;
    std::ostream& m_out;
    VirtualClock m_clock;
    std::unique_ptr<Board> m_board;
    std::array<std::int64_t, Board::kLoopCount> m_nextPass{}; // instant of each loop's next pass
};

bool ScenarioRunner::Session::makeBoard(const std::string& kind)
{
    // A built-in board by its id, or a board file by its name.
    std::shared_ptr<const BoardDefinition> definition;
    if (const BoardCatalog::Board* builtin = builtinBoards().find(kind))
        definition = builtin->definition;
    else if (kind.ends_with(".toml"))
        if (auto read = readBoardFile(kind); read.board)
            definition = std::make_shared<const BoardDefinition>(std::move(*read.board));
    if (!definition)
        return false;
    m_board = std::make_unique<RuleBoard>(std::move(definition), m_display, m_clock, m_display, m_display);
    m_board->setPageVisible(true);
    m_board->setUpPage();
    m_nextPass.fill(m_clock.instant());
    return true;
}

void ScenarioRunner::Session::wait(std::int64_t ms)
{
    const std::int64_t end = m_clock.instant() + ms;
    // Pulse passes show nothing and only a press reads the counters, so they can all run at once.
    const std::int64_t pulsePeriod = m_board->loopPeriod(Board::kPulseLoop).count();
    if (m_nextPass[Board::kPulseLoop] < end) {
        const std::int64_t count = (end - m_nextPass[Board::kPulseLoop] + pulsePeriod - 1) / pulsePeriod;
        m_board->pulsePasses(count);
        m_nextPass[Board::kPulseLoop] += count * pulsePeriod;
    }
    for (;;) {
        int loop = -1;
        for (int i = 0; i < Board::kPulseLoop; ++i) {
            if (m_nextPass[i] < end && (loop < 0 || m_nextPass[i] < m_nextPass[loop]))
                loop = i;
        }
        if (loop < 0)
            break;
        m_clock.setInstant(m_nextPass[loop]);
        switch (loop) {
        case Board::kClockLoop:
            m_board->clockPass();
            break;
        case Board::kStateLoop:
            m_board->statePass();
            break;
        case Board::kCountdownLoop:
            m_board->countdownPass();
            break;
        default:
            m_board->summaryPass();
            break;
        }
        m_nextPass[loop] += m_board->loopPeriod(static_cast<Board::Loop>(loop)).count();
    }
    m_clock.setInstant(end);
}

void ScenarioRunner::Session::dump()
{
    const BoardSnapshot shot = m_board->snapshot();
    m_out << "day-second " << shot.daySecond << "\n"
          << "pending " << (shot.alarmPending ? 1 : 0) << "\n"
          << "minus-ten " << (shot.minusTen ? 1 : 0) << "\n"
          << "alarm-kind " << shot.alarmKind << "\n";
    for (std::size_t i = 0; i < shot.slots.size(); ++i) {
        const SlotSnapshot& slot = shot.slots[i];
        m_out << "slot " << i + 1 << " due " << slot.due << " state " << slot.state << " correction "
              << slot.correction << " pulse " << slot.pulse << " blink " << slot.blink << "\n";
    }
}

bool ScenarioRunner::Session::execute(const std::vector<std::string>& words)
{
    const std::string& command = words[0];
    const std::size_t argc = words.size() - 1;
    if (command == "board")
        return !m_board && argc == 1 && makeBoard(words[1]);
    if (!m_board)
        return false;

    if (argc == 0) {
        if (command == "clock")
            m_board->clockPass();
        else if (command == "state")
            m_board->statePass();
        else if (command == "countdown")
            m_board->countdownPass();
        else if (command == "summary")
            m_board->summaryPass();
        else if (command == "show")
            m_board->setPageVisible(true);
        else if (command == "hide")
            m_board->setPageVisible(false);
        else if (command == "reset")
            m_board->clickReset();
        else if (command == "dump")
            dump();
        else
            return false;
        return true;
    }

    if (argc == 1) {
        const std::string& arg = words[1];
        bool flag = false;
        if (command == "now") {
            int hour = 0, minute = 0, second = 0;
            if (arg == "fail")
                m_clock.setFailing();
            else if (parseTimeOfDay(arg, hour, minute, second))
                m_clock.setTimeOfDay(hour, minute, second);
            else
                return false;
            return true;
        }
        if (command == "pulse" || command == "wait") {
            std::int64_t count = 0;
            if (!parseInteger(arg, count) || count < 0)
                return false;
            if (command == "pulse")
                m_board->pulsePasses(count);
            else
                wait(count);
            return true;
        }
        if (command == "click") {
            int key = 0;
            if (!parseInteger(arg, key) || key < 1 || key > m_board->slotCount())
                return false;
            m_board->clickSlot(key);
            return true;
        }
        if (command == "minus-ten" && parseFlag(arg, flag)) {
            m_board->clickMinusTen(flag);
            return true;
        }
        if (command == "alarm-switch" && parseFlag(arg, flag)) {
            m_board->setAlarmSwitch(flag);
            return true;
        }
        if (command == "voice" && parseFlag(arg, flag)) {
            m_board->setSpokenAlarm(flag ? &m_display : nullptr);
            return true;
        }
        std::int32_t value = 0;
        if (command == "alarm-kind" && parseInteger(arg, value)) {
            m_board->setAlarmKind(value);
            return true;
        }
        if (command == "mouse-option" && parseInteger(arg, value)) {
            m_board->setMouseOption(value);
            return true;
        }
        return false;
    }

    if (argc == 2 && command == "key") {
        HookKeyRecord record;
        if (!parseVirtualKey(words[1], record.virtualKey))
            return false;
        if (words[2] == "press")
            record.keyState = 0;
        else if (words[2] == "release")
            record.keyState = std::numeric_limits<std::int32_t>::min(); // bit 31, as the listener sets it
        else
            return false;
        m_board->OnHookKey(record);
        return true;
    }
    return false;
}

ScenarioRunner::ScenarioRunner(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

ScenarioRunner::~ScenarioRunner() = default;

int ScenarioRunner::run(std::istream& script)
{
    Session session(m_out);
    std::string line;
    for (long number = 1; std::getline(script, line); ++number) {
        const std::string source = line;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream stream(line);
        std::vector<std::string> words;
        for (std::string word; stream >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        if (!session.execute(words)) {
            m_out.flush();
            m_err << "vek-board-sim: line " << number << ": cannot read: " << source << "\n";
            return 2;
        }
    }
    m_out.flush();
    return 0;
}

} // namespace vek
