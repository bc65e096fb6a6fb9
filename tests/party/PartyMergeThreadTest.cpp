// One board's merge shared by the thread of local operations and the party thread, as the program
// shares it. Built and run under ThreadSanitizer too, where a race fails the run.
#include "core/party/PartyMerge.h"
#include "tests/party/PartyTestData.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace vek {
namespace {

using test::senderId;

constexpr std::int64_t kT0 = 1'767'225'600'000;
constexpr int kRounds = 2000;

TEST(PartyMergeThreadTest, LocalAndRemoteReportsFromTwoThreads)
{
    PartyMerge merge(PartyBoard::Hyulpoong, senderId(1));
    std::atomic<bool> localDone{false};
    std::atomic<int> sentSlots{0};

    // The board's thread: one press a round, slot by slot, each 10 s after the last.
    std::thread board([&] {
        for (int i = 0; i < kRounds; ++i) {
            const std::int64_t doneAt = kT0 + std::int64_t(i) * 10'000;
            const PartySlotReport press{1 + i % 9, {true, doneAt + 419'000, false, 0}, doneAt};
            merge.applyLocal(std::span(&press, 1));
        }
        localDone = true;
    });
    // The party thread: another member's reports of the same slots, in between, and the sending.
    std::thread party([&] {
        for (std::uint32_t i = 1; !localDone || i <= kRounds; ++i) {
            const std::int64_t doneAt = kT0 + std::int64_t(i) * 10'000 + 5'001;
            merge.applyRemote({PartyBoard::Hyulpoong, senderId(2), i, "", {{1 + int(i) % 9, {}, doneAt}}});
            sentSlots += int(merge.takeUnsent().size());
            if (merge.snapshot().size() > 9)
                ADD_FAILURE() << "more slots than the board has";
        }
    });
    board.join();
    party.join();
    sentSlots += int(merge.takeUnsent().size());

    EXPECT_GT(sentSlots.load(), 0);
    EXPECT_FALSE(merge.hasUnsent());
    const auto slots = merge.snapshot();
    ASSERT_EQ(slots.size(), 9u);
    // Every slot ends with whichever operation was done last, whoever's it was.
    for (const PartySlotReport& slot : slots) {
        const int key = slot.key;
        std::int64_t lastLocal = 0;
        for (int i = kRounds - 1; i >= 0; --i) {
            if (1 + i % 9 == key) {
                lastLocal = kT0 + std::int64_t(i) * 10'000;
                break;
            }
        }
        EXPECT_GE(slot.doneAtMs, lastLocal) << "key " << key;
    }
}

} // namespace
} // namespace vek
