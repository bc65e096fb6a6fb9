#pragma once

#include "core/boards/Board.h"

namespace vek {

// The spawn-point board of "혈풍사막": nine independent slots on keypad 1 to 9.
// A click and a keypad digit follow the same press rule: with "- 10 초" ticked a running slot moves
// 10 s earlier; otherwise a slot whose last press is at least 50 pulse units back starts (again), a
// quicker second press clears it.
class HyulpoongBoard final : public Board
{
public:
    static constexpr int kSlotCount = 9;

    HyulpoongBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm, LoopErrorReporter& errors,
                   LoopThreadStarter& starter = LoopThreadStarter::standard(),
                   LoopClock& loopClock = LoopClock::standard());
    ~HyulpoongBoard() override;

    // Seconds from a kill to the monster's return, by key - 1.
    static std::int32_t slotInterval(int index);
    // The slot's label as its button shows it ("[1 Key]\n무막 옆 사갈\n"), by key - 1.
    static std::string_view slotLabel(int index);

protected:
    void pressLocked(int index, BoardEffects& fx) override;
    void digitKeyLocked(int index, BoardEffects& fx) override;
    void appendSummaryLineLocked(int index, int line, std::string_view time, std::string& out) const override;
};

} // namespace vek
