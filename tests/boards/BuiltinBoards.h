#pragma once

#include "core/boards/BoardCatalog.h"
#include "core/boards/RuleBoard.h"

#include <string_view>

namespace vek {

// The two built-in boards as the tests construct them: the engine on the embedded files.
inline std::shared_ptr<const BoardDefinition> builtinDefinition(std::string_view id)
{
    return builtinBoards().find(id)->definition;
}

class HyulpoongBoard final : public RuleBoard
{
public:
    static constexpr int kSlotCount = 9;

    HyulpoongBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm, LoopErrorReporter& errors,
                   LoopThreadStarter& starter = LoopThreadStarter::standard(),
                   LoopClock& loopClock = LoopClock::standard())
        : RuleBoard(builtinDefinition("hyulpoong"), display, time, alarm, errors, starter, loopClock)
    {
    }
    // The loops call the board's overrides: they must be gone before this part of the object is.
    ~HyulpoongBoard() override { stopLoops(); }

    static std::string slotLabel(int index)
    {
        return builtinDefinition("hyulpoong")->slots[std::size_t(index)].label();
    }
};

class BuyodoBoard final : public RuleBoard
{
public:
    static constexpr int kSlotCount = 6;
    static constexpr int kGreatDragon = 1;
    static constexpr int kMoonBeast = 2;
    static constexpr const char* kSummaryPlaceholder = "다음에 나올 몬스터";

    BuyodoBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm, LoopErrorReporter& errors,
                LoopThreadStarter& starter = LoopThreadStarter::standard(),
                LoopClock& loopClock = LoopClock::standard())
        : RuleBoard(builtinDefinition("buyodo"), display, time, alarm, errors, starter, loopClock)
    {
    }
    // The loops call the board's overrides: they must be gone before this part of the object is.
    ~BuyodoBoard() override { stopLoops(); }

    static std::string slotLabel(int index)
    {
        return builtinDefinition("buyodo")->slots[std::size_t(index)].label();
    }
};

} // namespace vek
