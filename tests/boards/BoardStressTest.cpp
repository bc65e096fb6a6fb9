// Both boards' real loops running while another thread hammers every UI operation; then a clean stop.
// Built and run under ThreadSanitizer too, where a race fails the run.
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace vek::test {
namespace {

using namespace std::chrono_literals;

// Counts calls instead of keeping them, and checks what it is given.
class CheckingDisplay : public RecordingDisplay
{
public:
    std::atomic<int> calls{0};
    std::atomic<int> badCalls{0};
    std::atomic<int> alarms{0};

    void apply(BoardEffects::Batch batch) override
    {
        for (const BoardEffects::Effect& effect : batch) {
            if (effect.kind == BoardEffects::Kind::SlotIcon) {
                const int iconId = effect.value;
                if (effect.key < 1 || effect.key > 9 ||
                    (iconId != 151 && iconId != 152 && iconId != 153 && iconId != 156 && iconId != 177))
                    ++badCalls;
            } else if (effect.kind == BoardEffects::Kind::SlotText) {
                if (effect.key < 1 || effect.key > 9 ||
                    effect.text.rfind("[" + std::to_string(effect.key) + " Key]\n", 0) != 0)
                    ++badCalls;
            }
            ++calls;
        }
    }
    void playWave(int waveId) override
    {
        if (waveFormatOf(waveId) == nullptr)
            ++badCalls;
        ++alarms;
    }

protected:
    void add(std::string) override { ++calls; }
};

TEST(BoardStressTest, LoopsAndUiOperationsRaceCleanly)
{
    CheckingDisplay display;
    FakeTimeSource hyulpoongTime;
    FakeTimeSource buyodoTime;
    HyulpoongBoard hyulpoong(display, hyulpoongTime, display, display);
    BuyodoBoard buyodo(display, buyodoTime, display, display);
    hyulpoong.setPageVisible(true);
    buyodo.setPageVisible(true);
    hyulpoong.pageStart();
    buyodo.pageStart();

    std::atomic<bool> done{false};
    std::thread hammer([&] {
        std::mt19937 random(20240601);
        const std::uint32_t keys[] = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6D, 0x2E, 0x31};
        for (int round = 0; !done; ++round) {
            if (round % 400 == 0) {
                // Restart 월각수 and shift it down to due-now, so the state loop finds it Ready and
                // plays the alarm while the hammering goes on.
                buyodo.clickMinusTen(false);
                buyodo.clickSlot(3);
                buyodo.clickMinusTen(true);
                for (int i = 0; i < 102; ++i)
                    buyodo.clickSlot(3);
                buyodo.clickMinusTen(false);
            }
            const bool onBuyodo = random() % 2 == 0;
            Board& board = onBuyodo ? static_cast<Board&>(buyodo) : static_cast<Board&>(hyulpoong);
            // On the field-boss board 월각수 and resets are left to the rounds above, so that its Ready
            // is seen; the spawn-point board gets them all.
            switch (random() % 12) {
            case 0:
            case 1:
            case 2:
            case 3: {
                std::uint32_t key = keys[random() % std::size(keys)];
                if (onBuyodo && (key == 0x63 || key == vk::kDelete))
                    key = 0x61;
                board.OnHookKey({key, random() % 3 == 0 ? -1 : 0});
                break;
            }
            case 4:
            case 5: {
                const int key = int(random() % 10);
                board.clickSlot(onBuyodo && key == 3 ? 1 : key);
                break;
            }
            case 6:
                if (!onBuyodo && random() % 20 == 0)
                    board.clickReset();
                break;
            case 7:
                board.clickMinusTen(random() % 4 == 0);
                break;
            case 8:
                board.setAlarmKind(std::int32_t(random() % 16) - 1);
                board.setAlarmSwitch(random() % 8 != 0);
                break;
            case 9:
                board.setMouseOption(std::int32_t(random() % 2));
                (void)board.mouseOption();
                break;
            case 10:
                board.setPageVisible(random() % 8 != 0);
                (void)board.minusTen();
                break;
            default:
                (void)board.snapshot();
                break;
            }
            std::this_thread::sleep_for(100us);
        }
    });

    std::this_thread::sleep_for(3s);
    done = true;
    hammer.join();
    hyulpoong.stopLoops();
    buyodo.stopLoops();

    EXPECT_EQ(display.badCalls, 0);
    EXPECT_GT(display.calls, 100);
    EXPECT_GT(display.alarms, 0);
    std::printf("%d display calls, %d alarms\n", display.calls.load(), display.alarms.load());
}

} // namespace
} // namespace vek::test
