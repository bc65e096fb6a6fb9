// The clock offset of a sender, from its live messages: the fastest message tells the truth best, a
// late one does not pull the estimate, and old samples leave the window.
#include "core/party/ClockOffsetEstimator.h"

#include <gtest/gtest.h>
#include <vector>

namespace vek {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kT0 = 1'767'225'600'000; // our clock at the first sample

// A message sent at our moment `sentAt` by a sender whose clock is `offset` ahead of ours, arriving
// `delay` later.
struct Sample
{
    std::int64_t sentAt;
    std::int64_t offset;
    std::int64_t delay;
};

struct OffsetCase
{
    const char* name;
    std::vector<Sample> samples;
    std::int64_t expected; // the estimate after the last sample
};

class ClockOffsetEstimatorTest : public ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(ClockOffsetEstimatorTest, EstimatesTheOffsetLessTheShortestDelay)
{
    ClockOffsetEstimator estimator;
    EXPECT_FALSE(estimator.offsetMs().has_value());
    EXPECT_FALSE(estimator.toLocalMs(kT0).has_value());
    for (const Sample& s : GetParam().samples)
        estimator.addSample(kT0 + s.sentAt + s.offset, kT0 + s.sentAt + s.delay);
    ASSERT_TRUE(estimator.offsetMs().has_value());
    EXPECT_EQ(*estimator.offsetMs(), GetParam().expected);
    EXPECT_EQ(*estimator.toLocalMs(kT0 + 5000), kT0 + 5000 - GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockOffsetEstimatorTest,
    ::testing::Values(
        OffsetCase{"OneSample", {{0, 0, 40}}, -40},
        OffsetCase{
            "AnHourAheadFastestWins", {{0, kHour, 80}, {1000, kHour, 20}, {2000, kHour, 300}}, kHour - 20},
        OffsetCase{"AnHourBehind", {{0, -kHour, 80}, {1000, -kHour, 25}, {2000, -kHour, 60}}, -kHour - 25},
        // A message held up for 10 s (a broker's hiccup) moves nothing.
        OffsetCase{"LateMessageIgnored", {{0, 5000, 30}, {1000, 5000, 10'000}, {2000, 5000, 45}}, 5000 - 30},
        OffsetCase{"LateFirstThenFast", {{0, 5000, 10'000}, {1000, 5000, 30}}, 5000 - 30},
        // Only the last 16 samples count: the fast first one is gone after 16 slower ones.
        OffsetCase{"SixteenSamplesKept",
                   [] {
                       std::vector<Sample> samples{{0, 0, 5}};
                       for (int i = 1; i <= 16; ++i)
                           samples.push_back({i * 1000, 0, 50});
                       return samples;
                   }(),
                   -50},
        OffsetCase{"FifteenLaterStillKept",
                   [] {
                       std::vector<Sample> samples{{0, 0, 5}};
                       for (int i = 1; i <= 15; ++i)
                           samples.push_back({i * 1000, 0, 50});
                       return samples;
                   }(),
                   -5},
        // A sample that came more than 15 minutes before the newest no longer counts (the first came at
        // 5 ms, the second at its moment + 50 ms).
        OffsetCase{"OldSampleExpires", {{0, 0, 5}, {15 * kMinute - 44, 0, 50}}, -50},
        OffsetCase{"SampleAtTheLifetimeCounts", {{0, 0, 5}, {15 * kMinute - 45, 0, 50}}, -5},
        // The sender's clock loses 2 ms a minute: the estimate follows, a window (15 minutes, 30 ms)
        // behind.
        OffsetCase{"FollowsADrift",
                   [] {
                       std::vector<Sample> samples;
                       for (int i = 0; i <= 30; ++i)
                           samples.push_back({i * kMinute, -2 * i, 20});
                       return samples;
                   }(),
                   -2 * 15 - 20}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vek
