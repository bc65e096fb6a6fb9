#include "core/boards/RuleBoard.h"

#include "core/boards/BoardCatalog.h"

#include <algorithm>

namespace vek {

namespace {

using namespace std::chrono_literals;

Board::Config configOf(const BoardDefinition& definition)
{
    Board::Config config;
    for (const SlotDefinition& slot : definition.slots)
        config.labels.push_back(slot.label());
    if (definition.rule == BoardRule::Chain)
        config.periods = {1000ms, 450ms, 250ms, 550ms, 10ms};
    else
        config.periods = {1000ms, 350ms, 500ms, 450ms, 10ms};
    config.threadTag = definition.threadTag();
    config.longestRespawn = definition.longestRespawn();
    config.readySeconds = definition.leadSeconds;
    // The spoken alarm has the names of the built-in boards, by their place in the catalog.
    const int builtin = builtinBoards().indexOf(definition.id);
    if (builtin == int(VoiceBoard::Hyulpoong) || builtin == int(VoiceBoard::Buyodo))
        config.voiceBoard = VoiceBoard(builtin);
    return config;
}

} // namespace

RuleBoard::RuleBoard(std::shared_ptr<const BoardDefinition> definition, BoardDisplay& display,
                     TimeSource& time, AlarmPlayer& alarm, LoopErrorReporter& errors,
                     LoopThreadStarter& starter, LoopClock& loopClock)
    : Board(configOf(*definition), display, time, alarm, errors, starter, loopClock),
      m_definition(std::move(definition))
{
}

RuleBoard::~RuleBoard()
{
    // The loops call this board's overrides: they must be gone before this part of the object is.
    stopLoops();
}

void RuleBoard::pressLocked(int index, BoardEffects& fx)
{
    if (m_minusTen) {
        shiftSlotLocked(index);
        return;
    }
    if (m_definition->rule == BoardRule::Chain) {
        // A click always presses.
        chainPressLocked(index, fx);
        return;
    }
    if (takePulseLocked(index))
        startSlotLocked(index, m_definition->slots[std::size_t(index)].respawn, fx);
    else
        clearSlotLocked(index, fx);
    m_slots[std::size_t(index)].correction = 0;
}

void RuleBoard::digitKeyLocked(int index, BoardEffects& fx)
{
    if (m_definition->rule == BoardRule::Respawn) {
        pressLocked(index, fx);
        return;
    }
    if (m_minusTen) {
        shiftSlotLocked(index);
        return;
    }
    if (takePulseLocked(index))
        chainPressLocked(index, fx);
    else
        clearSlotLocked(index, fx);
    m_slots[std::size_t(index)].correction = 0;
}

void RuleBoard::chainPressLocked(int index, BoardEffects& fx)
{
    if (m_definition->slots[std::size_t(index)].press == SlotPress::Restart)
        chainStartLocked(index, fx);
    else
        killLocked(index, fx);
}

void RuleBoard::killLocked(int index, BoardEffects& fx)
{
    Slot& slot = m_slots[std::size_t(index)];
    slot.running = false;
    slot.due = 0;
    if (m_definition->slots[std::size_t(index)].marksKilled)
        slot.state = kKilled;
    sessionChangedLocked();
    touchLocked(index);
    showIdleLocked(index, fx);
    // The links that follow this kill, in the file's order, each on the marks as the steps before
    // left them.
    for (const ChainLink& link : m_definition->chain) {
        if (link.after != index)
            continue;
        if (link.ifKilled >= 0 && !killedLocked(link.ifKilled))
            continue;
        if (link.unlessKilled >= 0 && killedLocked(link.unlessKilled))
            continue;
        if (link.start >= 0)
            chainStartLocked(link.start, fx);
        else
            clearSlotLocked(link.clear, fx);
    }
}

void RuleBoard::chainStartLocked(int index, BoardEffects& fx)
{
    m_slots[std::size_t(index)].correction = 0;
    startSlotLocked(index, m_definition->slots[std::size_t(index)].respawn, fx);
}

void RuleBoard::resetLocked(BoardEffects& fx)
{
    Board::resetLocked(fx);
    // A chain board's reset also drops the corrections; a respawn board's keeps them for the next start
    // to drop.
    if (m_definition->rule == BoardRule::Chain)
        for (auto& slot : m_slots)
            slot.correction = 0;
    if (!m_definition->placeholder.empty()) {
        fx.captionText(m_definition->placeholder);
        fx.summaryText(m_definition->placeholder);
    }
}

void RuleBoard::beforeStateSlotsLocked(BoardEffects& fx)
{
    // A slot that leaves by itself once overdue long enough. The test reads the due time as it stands,
    // so an Idle one is cleared (again) too.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const std::int32_t leavesAfter = m_definition->slots[i].leavesAfter;
        if (leavesAfter > 0 && remainingLocked(int(i)) < -leavesAfter)
            clearSlotLocked(int(i), fx);
    }
}

void RuleBoard::appendSummaryLineLocked(int index, int line, std::string_view time, std::string& out) const
{
    const SlotDefinition& slot = m_definition->slots[std::size_t(index)];
    out.append(time);
    if (line == 0 && !slot.summaryFirst.empty()) {
        out += slot.summaryFirst;
        return;
    }
    const bool known =
        slot.summaryUnknown.empty() || std::any_of(slot.knownWhenKilled.begin(), slot.knownWhenKilled.end(),
                                                   [this](int other) { return killedLocked(other); });
    out += known ? slot.summary : slot.summaryUnknown;
}

} // namespace vek
