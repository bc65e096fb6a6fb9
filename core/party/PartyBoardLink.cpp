#include "core/party/PartyBoardLink.h"

#include "core/boards/BoardCatalog.h"

#include <limits>
#include <utility>

namespace vek {

namespace {

constexpr std::int64_t kNanosPerMs = 1'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Seconds from a start to the monster's return, for the slot's usual start.
std::int64_t respawnSeconds(PartyBoard board, int key)
{
    const auto& slots = partyBoardDefinition(board).slots;
    return key >= 1 && key <= int(slots.size()) ? slots[std::size_t(key - 1)].respawn : 0;
}

PartyEvent::Kind eventKind(const BoardSlotState& before, const BoardSlotState& after)
{
    if (after.running)
        return before.running && before.correction != after.correction ? PartyEvent::Kind::Shifted
                                                                       : PartyEvent::Kind::Started;
    return after.killed ? PartyEvent::Kind::Killed : PartyEvent::Kind::Cleared;
}

} // namespace

PartyBoardLink::PartyBoardLink(Board& board, PartyBoard which, PartyClock& clock)
    : m_board(board), m_which(which), m_clock(clock)
{
}

PartyBoardLink::~PartyBoardLink()
{
    detach();
}

std::optional<PartySlotReport> PartyBoardLink::toParty(const BoardSlotState& slot, const BoardClockLink& link,
                                                       std::int64_t doneAtMs)
{
    PartySlotReport report;
    report.key = slot.key;
    report.state.running = slot.running;
    report.state.killed = !slot.running && slot.killed;
    report.state.correction = slot.correction;
    report.doneAtMs = doneAtMs;
    if (slot.running) {
        // Day-second d begins (d * 1000 - countedMs) ms after the link's boot clock reading; day-seconds
        // are 32-bit and the link's count is bounded by them, so this stays far inside 64 bits.
        const std::int64_t afterMs = std::int64_t(slot.due) * 1000 - link.countedMs;
        const auto due = m_clock.msAtBoot(link.bootNanos + afterMs * kNanosPerMs);
        if (!due)
            return std::nullopt;
        report.state.dueAtMs = *due;
    }
    return report;
}

std::optional<BoardSlotState> PartyBoardLink::toBoard(const PartySlotReport& slot, const BoardClockLink& link)
{
    BoardSlotState state;
    state.key = slot.key;
    state.running = slot.state.running;
    state.killed = !slot.state.running && slot.state.killed;
    state.correction = slot.state.correction;
    if (slot.state.running) {
        const auto boot = m_clock.bootNanosAtMs(slot.state.dueAtMs);
        if (!boot)
            return std::nullopt;
        const std::int64_t countedMs = link.countedMs + floorDiv(*boot - link.bootNanos, kNanosPerMs);
        // To the nearest second: the board counts whole seconds.
        const std::int64_t due = floorDiv(countedMs + 500, 1000);
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        state.due = std::int32_t(due < low ? low : due > high ? high : due);
    }
    return state;
}

std::int64_t PartyBoardLink::reckonedDoneAtMs(const PartySlotReport& slot, std::int64_t nowMs) const
{
    if (!slot.state.running)
        return nowMs - std::int64_t(kPartyMaxDoneAgoMs);
    // Each "- 10 초" moved the due moment, not the start: the start is the respawn before the due moment
    // less the correction (which is negative).
    const std::int64_t startedAtMs =
        slot.state.dueAtMs - (respawnSeconds(m_which, slot.key) + std::int64_t(slot.state.correction)) * 1000;
    return std::min(startedAtMs, nowMs);
}

void PartyBoardLink::attach(std::shared_ptr<PartyMerge> merge, std::function<void()> onLocal)
{
    detach();
    m_merge = std::move(merge);
    m_onLocal = std::move(onLocal);
    if (!m_merge)
        return;
    const auto link = m_board.clockLink();
    const auto now = m_clock.nowMs();
    std::vector<PartySlotReport> seeds;
    if (link && now) {
        for (const BoardSlotState& slot : m_board.slotStates()) {
            if (!slot.running && !slot.killed)
                continue;
            if (auto report = toParty(slot, *link, *now)) {
                report->doneAtMs = reckonedDoneAtMs(*report, *now);
                seeds.push_back(*report);
            }
        }
    }
    m_merge->seed(seeds);
    m_board.setOperationListener(this);
}

void PartyBoardLink::detach()
{
    if (m_merge)
        m_board.setOperationListener(nullptr);
    m_merge.reset();
    m_onLocal = {};
}

void PartyBoardLink::boardOperated(const BoardOperation& operation)
{
    if (!m_merge || !operation.clock)
        return;
    const auto now = m_clock.nowMs();
    if (!now)
        return;
    std::vector<PartySlotReport> reports;
    for (const BoardSlotState& slot : operation.slots) {
        if (auto report = toParty(slot, *operation.clock, *now))
            reports.push_back(*report);
    }
    // Another member's report of the same operation, done earlier, is what the party shows: so does this
    // board, then.
    std::vector<BoardSlotState> instead;
    for (const PartySlotReport& shown : m_merge->applyLocal(reports)) {
        if (auto state = toBoard(shown, *operation.clock))
            instead.push_back(*state);
    }
    if (!instead.empty())
        m_board.applySlotStates(instead);
    if (m_onLocal)
        m_onLocal();
}

std::vector<PartyEvent> PartyBoardLink::applyRemote(const PartyBoardReports& reports)
{
    std::vector<PartyEvent> events;
    if (!m_merge || reports.board != m_which)
        return events;
    const std::vector<PartySlotReport> changed = m_merge->applyRemote(reports);
    if (changed.empty())
        return events;
    const auto link = m_board.clockLink();
    if (!link)
        return events;
    const std::vector<BoardSlotState> before = m_board.slotStates();
    std::vector<BoardSlotState> states;
    for (const PartySlotReport& slot : changed) {
        const auto state = toBoard(slot, *link);
        if (!state || state->key < 1 || state->key > int(before.size()))
            continue;
        const BoardSlotState& was = before[std::size_t(state->key - 1)];
        if (was == *state)
            continue;
        states.push_back(*state);
        events.push_back(
            PartyEvent{eventKind(was, *state), slot.doneAtMs, reports.nickname, m_which, slot.key});
    }
    if (!states.empty())
        m_board.applySlotStates(states);
    return events;
}

} // namespace vek
