#include "core/session/SessionFile.h"

#include "core/boards/BoardCatalog.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <span>
#include <vector>

namespace vek {

namespace {

constexpr std::string_view kHeader = "[VekTimerSession]";
constexpr std::string_view kEnd = "[End]";
// The most keys a board has: the keys of a board not in the catalog are read up to this.
constexpr int kMostSlots = 9;

// "[Hyulpoong]" for the board "hyulpoong".
std::string sectionOf(std::string_view id)
{
    std::string section = "[" + std::string(id) + "]";
    section[1] = char(std::toupper(static_cast<unsigned char>(section[1])));
    return section;
}

// The board id of a section line of another board, or nothing for a line that is none.
std::optional<std::string> idOfSection(std::string_view line)
{
    if (line.size() < 3 || line.size() > 34 || line.front() != '[' || line.back() != ']' || line == kEnd)
        return std::nullopt;
    std::string id(line.substr(1, line.size() - 2));
    if (id[0] < 'A' || id[0] > 'Z')
        return std::nullopt;
    id[0] = char(id[0] - 'A' + 'a');
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return std::nullopt;
    return id;
}

int slotCountOf(std::string_view id)
{
    const BoardCatalog::Board* board = builtinBoards().find(id);
    return board != nullptr ? int(board->definition->slots.size()) : kMostSlots;
}

bool isEmpty(const BoardSession& board)
{
    return board == BoardSession{};
}
constexpr int kVersion = 1;

// Far enough either way for any clock: the years 1970 to about 5000. Keeps every later sum of due
// moments, day-seconds and ages well inside 64 bits.
constexpr std::int64_t kMaxEpoch = std::int64_t(1) << 37;
// A window place far off any screen is still a place; a number beyond this is not one.
constexpr std::int64_t kMaxCoordinate = 1 << 20;
// Corrections are sums of -10 s shifts; a year of them is far more than any player presses.
constexpr std::int64_t kMinCorrection = -(std::int64_t(1) << 30);

void appendBoard(std::string& out, std::string_view section, const BoardSession& board)
{
    out.append(section).push_back('\n');
    out += "MinusTen=" + std::to_string(board.minusTen ? 1 : 0) + "\n";
    if (board.alarmOwedSince)
        out += "AlarmOwedSince=" + std::to_string(*board.alarmOwedSince) + "\n";
    for (const int key : board.killed)
        out += "Killed=" + std::to_string(key) + "\n";
    for (const SessionSlot& slot : board.running) {
        out += "Slot=" + std::to_string(slot.key) + "," + std::to_string(slot.due) + "," +
               std::to_string(slot.correction) + "\n";
    }
}

// Reads the file line by line; the first fault found ends the reading.
class Reader
{
public:
    Reader(std::string_view text, std::string* why) : m_text(text), m_why(why) {}

    bool fail(std::string reason)
    {
        if (m_why != nullptr && m_why->empty())
            *m_why = "line " + std::to_string(m_lineNumber) + ": " + std::move(reason);
        return false;
    }

    // The next line without its LF; false at the end of the text or for a last line without one.
    bool next(std::string_view& line)
    {
        if (m_text.empty())
            return false;
        const std::size_t eol = m_text.find('\n');
        ++m_lineNumber;
        if (eol == std::string_view::npos)
            return fail("the line has no end");
        line = m_text.substr(0, eol);
        m_text.remove_prefix(eol + 1);
        return true;
    }

    bool atEnd() const { return m_text.empty(); }
    std::string_view peekLine() const { return m_text.substr(0, m_text.find('\n')); }

private:
    std::string_view m_text;
    std::string* m_why;
    int m_lineNumber = 0;
};

// A decimal number, an optional minus sign and digits only, within [low, high].
bool number(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    if (text.empty() || text.front() == '+')
        return false;
    // No leading zeros besides "0" itself: one value, one spelling.
    const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || text == "-0")
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Comma-separated numbers, exactly as many as `values` holds.
bool numbers(std::string_view text, std::span<std::int64_t> values, std::span<const std::int64_t> lows,
             std::span<const std::int64_t> highs)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i + 1 == values.size();
        if (last != (comma == std::string_view::npos))
            return false;
        if (!number(text.substr(0, comma), lows[i], highs[i], values[i]))
            return false;
        text.remove_prefix(last ? text.size() : comma + 1);
    }
    return true;
}

bool splitKey(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

bool readBoard(Reader& in, std::string_view section, int slotCount, BoardSession& board)
{
    std::string_view line;
    if (!in.next(line))
        return in.fail("the file ends before " + std::string(section));
    if (line != section)
        return in.fail("expected " + std::string(section));
    bool sawMinusTen = false;
    int lastKilled = 0;
    int lastSlot = 0;
    while (!in.atEnd() && !in.peekLine().starts_with('[')) {
        if (!in.next(line))
            return false;
        std::string_view key;
        std::string_view value;
        if (!splitKey(line, key, value))
            return in.fail("not a key line");
        std::int64_t n = 0;
        if (key == "MinusTen") {
            if (sawMinusTen)
                return in.fail("MinusTen out of place");
            if (!number(value, 0, 1, n))
                return in.fail("MinusTen is 0 or 1");
            sawMinusTen = true;
            board.minusTen = n == 1;
        } else if (key == "AlarmOwedSince") {
            if (!sawMinusTen || board.alarmOwedSince || lastKilled != 0 || lastSlot != 0)
                return in.fail("AlarmOwedSince out of place");
            if (!number(value, -kMaxEpoch, kMaxEpoch, n))
                return in.fail("AlarmOwedSince is not a time");
            board.alarmOwedSince = n;
        } else if (key == "Killed") {
            if (!sawMinusTen || lastSlot != 0)
                return in.fail("Killed out of place");
            if (!number(value, lastKilled + 1, slotCount, n))
                return in.fail("Killed is not a later key of the board");
            lastKilled = int(n);
            board.killed.push_back(lastKilled);
        } else if (key == "Slot") {
            if (!sawMinusTen)
                return in.fail("Slot before MinusTen");
            std::int64_t fields[3] = {};
            const std::int64_t lows[3] = {lastSlot + 1, -kMaxEpoch, kMinCorrection};
            const std::int64_t highs[3] = {slotCount, kMaxEpoch, 0};
            if (!numbers(value, fields, lows, highs) || fields[2] % 10 != 0)
                return in.fail("Slot is not a later key, a time and a correction");
            lastSlot = int(fields[0]);
            board.running.push_back({lastSlot, fields[1], std::int32_t(fields[2])});
        } else {
            return in.fail("unknown key");
        }
    }
    if (!sawMinusTen)
        return in.fail(std::string(section) + " has no MinusTen");
    return true;
}

} // namespace

Session::Session()
{
    for (const auto& builtin : builtinBoards().boards())
        boards.emplace(builtin.definition->id, BoardSession{});
}

BoardSession& Session::board(std::string_view id)
{
    auto it = boards.find(id);
    if (it == boards.end())
        it = boards.emplace(std::string(id), BoardSession{}).first;
    return it->second;
}

const BoardSession& Session::board(std::string_view id) const
{
    static const BoardSession kNothing;
    const BoardSession* found = findBoard(id);
    return found != nullptr ? *found : kNothing;
}

const BoardSession* Session::findBoard(std::string_view id) const
{
    const auto it = boards.find(id);
    return it == boards.end() ? nullptr : &it->second;
}

std::string formatSession(const Session& session)
{
    std::string out;
    out.append(kHeader).push_back('\n');
    out += "Version=" + std::to_string(kVersion) + "\n";
    out += "Tab=" + std::to_string(session.tab) + "\n";
    if (session.window)
        out += "Window=" + std::to_string(session.window->x) + "," + std::to_string(session.window->y) + "\n";
    for (const auto& builtin : builtinBoards().boards()) {
        const BoardSession* board = session.findBoard(builtin.definition->id);
        appendBoard(out, sectionOf(builtin.definition->id), board != nullptr ? *board : BoardSession{});
    }
    for (const auto& [id, board] : session.boards)
        if (!builtinBoards().find(id) && !isEmpty(board))
            appendBoard(out, sectionOf(id), board);
    out.append(kEnd).push_back('\n');
    return out;
}

std::optional<Session> parseSession(std::string_view text, std::string* why)
{
    if (why != nullptr)
        why->clear();
    Reader in(text, why);
    Session session;
    std::string_view line;
    if (!in.next(line) || line != kHeader) {
        in.fail("not a session file");
        return std::nullopt;
    }
    std::string_view key;
    std::string_view value;
    std::int64_t n = 0;
    if (!in.next(line) || !splitKey(line, key, value) || key != "Version" || !number(value, 0, 1 << 30, n)) {
        in.fail("no version");
        return std::nullopt;
    }
    if (n != kVersion) {
        in.fail("version " + std::string(value) + " is not known");
        return std::nullopt;
    }
    if (!in.next(line) || !splitKey(line, key, value) || key != "Tab" ||
        !number(value, Session::kSettingsTab, Session::kLastTab, n)) {
        in.fail("no tab from 0 to 64");
        return std::nullopt;
    }
    session.tab = int(n);
    if (!in.atEnd() && in.peekLine().starts_with("Window=")) {
        if (!in.next(line))
            return std::nullopt;
        std::int64_t place[2] = {};
        const std::int64_t lows[2] = {-kMaxCoordinate, -kMaxCoordinate};
        const std::int64_t highs[2] = {kMaxCoordinate, kMaxCoordinate};
        if (!numbers(line.substr(7), place, lows, highs)) {
            in.fail("Window is not x,y");
            return std::nullopt;
        }
        session.window = WindowPlace{int(place[0]), int(place[1])};
    }
    for (const auto& builtin : builtinBoards().boards()) {
        const std::string& id = builtin.definition->id;
        if (!readBoard(in, sectionOf(id), slotCountOf(id), session.board(id)))
            return std::nullopt;
    }
    // The other boards' sections as formatSession writes them, so that a file has one spelling: in
    // the order of their ids, none of them empty.
    std::string lastId;
    while (!in.atEnd() && in.peekLine() != kEnd) {
        const auto id = idOfSection(in.peekLine());
        if (!id || session.findBoard(*id) != nullptr || *id <= lastId) {
            in.next(line);
            in.fail("not a board's section, or not after the one before");
            return std::nullopt;
        }
        lastId = *id;
        if (!readBoard(in, sectionOf(*id), kMostSlots, session.board(*id)))
            return std::nullopt;
        if (isEmpty(session.board(*id))) {
            in.fail("the section of " + *id + " holds nothing");
            return std::nullopt;
        }
    }
    if (!in.next(line) || line != kEnd) {
        in.fail("no [End]");
        return std::nullopt;
    }
    if (!in.atEnd()) {
        in.fail("text after [End]");
        return std::nullopt;
    }
    return session;
}

} // namespace vek
