// Each sender's counters are taken once, out of order within the window; each sender gets a burst and
// then a steady few messages a second (or a minute); a caller of lower rank leaves a reserve.
#include "core/party/ReplayWindow.h"
#include "core/party/TokenBucket.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace vek {
namespace {

struct ReplayCase
{
    const char* name;
    std::vector<std::pair<std::uint32_t, bool>> takes; // counter, whether it passes
};

class ReplayWindowTest : public ::testing::TestWithParam<ReplayCase>
{
};

TEST_P(ReplayWindowTest, TakesEachCounterOnce)
{
    ReplayWindow window;
    int step = 0;
    for (const auto& [counter, passes] : GetParam().takes) {
        EXPECT_EQ(window.take(counter), passes) << "step " << step << ", counter " << counter;
        EXPECT_TRUE(window.seen(counter)) << "step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayWindowTest,
    ::testing::Values(
        ReplayCase{"InOrder", {{1, true}, {2, true}, {3, true}}},
        ReplayCase{"Repeated", {{1, true}, {2, true}, {2, false}, {1, false}, {3, true}, {3, false}}},
        ReplayCase{"ZeroNever", {{0, false}, {1, true}, {0, false}}},
        ReplayCase{"JoinedLate", {{500, true}, {499, true}, {436, true}, {435, false}, {499, false}}},
        ReplayCase{"OutOfOrder", {{1, true}, {5, true}, {3, true}, {2, true}, {4, true}, {3, false}}},
        // 64 behind is inside the window, 65 behind past it.
        ReplayCase{"WindowEdge", {{100, true}, {36, true}, {35, false}, {36, false}}},
        ReplayCase{"JumpOfExactlyTheWidth", {{1, true}, {65, true}, {1, false}, {2, true}, {2, false}}},
        ReplayCase{"JumpPastTheWidth", {{1, true}, {2, true}, {67, true}, {3, true}, {2, false}}},
        ReplayCase{"BitsMoveWithTheHighest",
                   {{10, true}, {8, true}, {12, true}, {8, false}, {9, true}, {11, true}, {10, false}}},
        ReplayCase{"Largest", {{0xFFFF'FFFE, true}, {0xFFFF'FFFF, true}, {0xFFFF'FFFE, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase
{
    const char* name;
    int burst;
    int perSecond;
    std::vector<std::pair<std::int64_t, bool>> takes; // moment (ms), whether a token is there
    std::int64_t periodMs = 1000;                     // perSecond tokens come back in this
    int reserve = 0;                                  // tokens that must stay
};

class TokenBucketTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(TokenBucketTest, GivesABurstThenTheRate)
{
    TokenBucket bucket(GetParam().burst, GetParam().perSecond, GetParam().periodMs);
    int step = 0;
    for (const auto& [at, passes] : GetParam().takes)
        EXPECT_EQ(bucket.take(1'767'225'600'000 + at, GetParam().reserve), passes)
            << "step " << step++ << " at " << at;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenBucketTest,
    ::testing::Values(
        RateCase{"Burst", 3, 5, {{0, true}, {0, true}, {0, true}, {0, false}, {0, false}}},
        // 5 a second: one token back every 200 ms.
        RateCase{
            "Refill", 2, 5, {{0, true}, {0, true}, {199, false}, {200, true}, {399, false}, {400, true}}},
        RateCase{"NeverPastTheBurst", 2, 5, {{0, true}, {100'000, true}, {100'000, true}, {100'000, false}}},
        RateCase{"SteadyAtTheRate", 1, 5, {{0, true}, {200, true}, {400, true}, {600, true}, {700, false}}},
        // A clock that steps back gives nothing, and the time it stepped over is not counted twice.
        RateCase{"ClockBack", 1, 5, {{1000, true}, {0, false}, {1100, false}, {1200, true}}},
        // 6 a minute: one token back every 10 s.
        RateCase{"PerMinute",
                 2,
                 6,
                 {{0, true}, {0, true}, {9'999, false}, {10'000, true}, {19'999, false}, {20'000, true}},
                 60'000},
        // With 2 to stay, 2 of 4 are taken; a second later one has come back.
        RateCase{"Reserve", 4, 1, {{0, true}, {0, true}, {0, false}, {999, false}, {1000, true}}, 1000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vek
