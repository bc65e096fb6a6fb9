#pragma once

#include "core/boards/Board.h"

namespace vek {

// The field-boss board of "부유도": six bosses on keypad 1 to 6, linked by the spawn chain.
//   key 1 빙백신조, key 4 폭열신조 (the birds), key 5 월석고룡: a kill starts the bosses that follow;
//   key 2 대왕고룡: a kill starts both birds; it clears itself once more than 60 s overdue;
//   key 3 월각수, key 6 수호신장: a press restarts their own 1020 s timer.
// A click always presses (or, with "- 10 초" ticked, shifts); a keypad digit pressed again within
// 50 pulse units clears the slot instead.
class BuyodoBoard final : public Board
{
public:
    static constexpr int kSlotCount = 6;
    // Slot indexes (key - 1).
    static constexpr int kIceBird = 0;
    static constexpr int kGreatDragon = 1;
    static constexpr int kMoonBeast = 2;
    static constexpr int kFireBird = 3;
    static constexpr int kStoneDragon = 4;
    static constexpr int kGuardian = 5;

    static constexpr std::int32_t kBirdInterval = 899;
    static constexpr std::int32_t kStoneDragonInterval = 899;
    static constexpr std::int32_t kGreatDragonInterval = 599;
    static constexpr std::int32_t kRestartInterval = 1020;
    static constexpr std::int32_t kGreatDragonTimeout = 60;

    static constexpr const char* kSummaryPlaceholder = "다음에 나올 몬스터";

    // The slot's label as its button shows it ("[2 Key]\n대왕고룡\n"), by key - 1.
    static std::string_view slotLabel(int index);

    BuyodoBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm, LoopErrorReporter& errors,
                LoopThreadStarter& starter = LoopThreadStarter::standard(),
                LoopClock& loopClock = LoopClock::standard());
    ~BuyodoBoard() override;

protected:
    void pressLocked(int index, BoardEffects& fx) override;
    void digitKeyLocked(int index, BoardEffects& fx) override;
    void resetLocked(BoardEffects& fx) override;
    void beforeStateSlotsLocked(BoardEffects& fx) override;
    void appendSummaryLineLocked(int index, int line, std::string_view time, std::string& out) const override;

private:
    void killLocked(int index, BoardEffects& fx);
    void chainStartLocked(int index, std::int32_t seconds, BoardEffects& fx);
    bool birdKilledLocked() const;
};

} // namespace vek
