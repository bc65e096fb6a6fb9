// One board's merge shared by the thread of local operations and the party thread, as the program
// shares it. Built and run under ThreadSanitizer too, where a race fails the run.
#include "core/party/PartyMerge.h"
#include "tests/party/PartyTestData.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace vek {
namespace {

using test::senderId;

constexpr std::int64_t kT0 = 1'767'225'600'000;
constexpr int kRounds = 20000;

TEST(PartyMergeThreadTest, LocalAndRemoteReportsFromTwoThreads)
{
    PartyMerge merge(PartyBoard::Hyulpoong, senderId(1));
    std::atomic<bool> go{false};
    std::atomic<bool> localDone{false};
    std::atomic<std::uint32_t> lastRemote{0};

    // The board's thread: one press a round, slot by slot, each 10 s after the last.
    std::thread board([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            const std::int64_t doneAt = kT0 + std::int64_t(i) * 10'000;
            const PartySlotReport press{1 + i % 9, {true, doneAt + 419'000, false, 0}, doneAt};
            merge.applyLocal(std::span(&press, 1));
        }
        localDone = true;
    });
    // The party thread: another member's reports of the same slots, in between, and now and then the
    // sending, as a burst of messages would come.
    std::thread party([&] {
        while (!go)
            std::this_thread::yield();
        for (std::uint32_t i = 1; !localDone || i <= kRounds; ++i) {
            const std::int64_t doneAt = kT0 + std::int64_t(i) * 10'000 + 5'001;
            merge.applyRemote({PartyBoard::Hyulpoong, senderId(2), i, "", {{1 + int(i) % 9, {}, doneAt}}});
            lastRemote = i;
            if (i % 64 == 0) {
                merge.takeUnsent();
                if (merge.snapshot().size() > 9)
                    ADD_FAILURE() << "more slots than the board has";
            }
        }
    });
    go = true;
    board.join();
    party.join();

    // Whichever thread ran ahead, each slot ends with the operation done last, whoever's it was: the
    // local and remote reports differ in what they do, so none joins another.
    const auto slots = merge.snapshot();
    ASSERT_EQ(slots.size(), 9u);
    for (const PartySlotReport& slot : slots) {
        std::int64_t last = 0;
        for (int i = 0; i < kRounds; ++i) {
            if (1 + i % 9 == slot.key)
                last = std::max(last, kT0 + std::int64_t(i) * 10'000);
        }
        for (std::uint32_t i = 1; i <= lastRemote; ++i) {
            if (1 + int(i) % 9 == slot.key)
                last = std::max(last, kT0 + std::int64_t(i) * 10'000 + 5'001);
        }
        EXPECT_EQ(slot.doneAtMs, last) << "key " << slot.key;
        EXPECT_EQ(slot.state.running, (last - kT0) % 10'000 == 0) << "key " << slot.key;
    }
}

} // namespace
} // namespace vek
