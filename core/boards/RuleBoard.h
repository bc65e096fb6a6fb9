#pragma once

#include "core/boards/Board.h"
#include "core/boards/BoardDefinition.h"

#include <memory>

namespace vek {

// The board a board file describes (BoardDefinition.h): the engine with the file's slots, times, texts
// and rule. Respawn boards keep the loop periods 1000, 350, 500, 450 and 10 ms (clock, state, countdown,
// summary, pulse); chain boards 1000, 450, 250, 550 and 10 ms.
class RuleBoard : public Board
{
public:
    RuleBoard(std::shared_ptr<const BoardDefinition> definition, BoardDisplay& display, TimeSource& time,
              AlarmPlayer& alarm, LoopErrorReporter& errors,
              LoopThreadStarter& starter = LoopThreadStarter::standard(),
              LoopClock& loopClock = LoopClock::standard());
    ~RuleBoard() override;

    const BoardDefinition& definition() const { return *m_definition; }

protected:
    void pressLocked(int index, BoardEffects& fx) override;
    void digitKeyLocked(int index, BoardEffects& fx) override;
    void resetLocked(BoardEffects& fx) override;
    void beforeStateSlotsLocked(BoardEffects& fx) override;
    void appendSummaryLineLocked(int index, int line, std::string_view time, std::string& out) const override;

private:
    void chainPressLocked(int index, BoardEffects& fx);
    void killLocked(int index, BoardEffects& fx);
    void chainStartLocked(int index, BoardEffects& fx);
    bool killedLocked(int index) const { return m_slots[std::size_t(index)].state == kKilled; }

    const std::shared_ptr<const BoardDefinition> m_definition;
};

} // namespace vek
