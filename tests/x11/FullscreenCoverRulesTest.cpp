#include "platform/x11/FullscreenCoverRules.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vek::ActiveWindowFacts;
using vek::FullscreenCoverRules;
using vek::ScreenRect;
using vek::StackingChange;
using Stacking = ActiveWindowFacts::Stacking;
using Kind = StackingChange::Kind;

constexpr ScreenRect kOverlay{100, 100, 324, 410};
constexpr ScreenRect kWholeScreen{0, 0, 1280, 1024};
constexpr ScreenRect kSecondMonitor{1280, 0, 1920, 1080};
constexpr std::uint32_t kSurface = 0x600001;
constexpr std::uint32_t kGame = 0x400007;

ActiveWindowFacts game(bool fullscreen, Stacking stacking = Stacking::AboveOverlay,
                       ScreenRect rect = kWholeScreen)
{
    ActiveWindowFacts facts;
    facts.present = true;
    facts.fullscreen = fullscreen;
    facts.rect = rect;
    facts.stacking = stacking;
    return facts;
}

// One step of what the watch reads, and what the copy should do after it.
struct CoverStep
{
    bool enabled;
    ActiveWindowFacts active;
    bool covering;
};

struct CoverCase
{
    std::string name;
    std::vector<CoverStep> steps;
};

class FullscreenCover : public testing::TestWithParam<CoverCase>
{
};

TEST_P(FullscreenCover, ShowsTheCopyOnlyWhileAFullscreenWindowHidesTheOverlay)
{
    FullscreenCoverRules rules;
    int step = 0;
    for (const CoverStep& s : GetParam().steps) {
        EXPECT_EQ(rules.cover(s.enabled, s.active, kOverlay), s.covering) << "step " << step;
        EXPECT_EQ(rules.covering(), s.covering) << "step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FullscreenCover,
    testing::Values(
        CoverCase{"FullscreenAndStackedAboveTheOverlay", {{true, game(true), true}}},
        // xfwm4 4.18 and Mutter keep "above" windows above a fullscreen one: the overlay is in sight.
        CoverCase{"ManagerKeepsTheOverlayAbove", {{true, game(true, Stacking::BelowOverlay), false}}},
        // A manager that publishes no stacking list is taken at the standard's word.
        CoverCase{"NoStackingListMeansTheStandardsLayers", {{true, game(true, Stacking::Unlisted), true}}},
        CoverCase{"WindowedGame", {{true, game(false), false}}},
        CoverCase{"NoActiveWindow", {{true, ActiveWindowFacts{}, false}}},
        CoverCase{"FullscreenOnAnotherMonitor",
                  {{true, game(true, Stacking::AboveOverlay, kSecondMonitor), false}}},
        CoverCase{"FullscreenOverlappingTheOverlayByOnePixel",
                  {{true, game(true, Stacking::AboveOverlay, {0, 0, 101, 101}), true}}},
        CoverCase{"FullscreenEndingWhereTheOverlayStarts",
                  {{true, game(true, Stacking::AboveOverlay, {0, 0, 100, 1024}), false}}},
        // 항상 위로 off, the settings page shown, or the overlay minimized.
        CoverCase{"Disabled", {{false, game(true), false}}},
        CoverCase{"LeavingFullscreenBringsTheOverlayBack",
                  {{true, game(true), true}, {true, game(false), false}, {true, game(true), true}}},
        CoverCase{"FocusMovingToAnotherWindow",
                  {{true, game(true), true}, {true, ActiveWindowFacts{}, false}}},
        CoverCase{"DisablingWhileShown", {{true, game(true), true}, {false, game(true), false}}},
        // Once shown, the manager's list only says where the hidden managed window is.
        CoverCase{"ShownCopyStaysWhateverTheStackingSays",
                  {{true, game(true), true}, {true, game(true, Stacking::BelowOverlay), true}}},
        // KWin leaves the overlay above the first time, then covers it.
        CoverCase{"CoveredOnlyOnceTheManagerStacksTheGameAbove",
                  {{true, game(true, Stacking::BelowOverlay), false},
                   {true, game(false), false},
                   {true, game(true, Stacking::AboveOverlay), true}}},
        CoverCase{
            "GameMovedOffTheOverlaysMonitor",
            {{true, game(true), true}, {true, game(true, Stacking::AboveOverlay, kSecondMonitor), false}}}),
    [](const testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

// A change of the root's stacking while the copy is shown, and whether the copy rises again.
struct RaiseCase
{
    std::string name;
    StackingChange change;
    bool raise;
};

class FullscreenRaise : public testing::TestWithParam<RaiseCase>
{
};

TEST_P(FullscreenRaise, RaisesTheCopyOnlyOverAManagedWindowPutAboveIt)
{
    FullscreenCoverRules rules;
    const auto now = FullscreenCoverRules::Clock::now();
    EXPECT_FALSE(rules.raiseAfter(GetParam().change, kSurface, now)) << "not while the copy is hidden";
    ASSERT_TRUE(rules.cover(true, game(true), kOverlay));
    EXPECT_EQ(rules.raiseAfter(GetParam().change, kSurface, now), GetParam().raise);
    EXPECT_FALSE(rules.raiseAfter(GetParam().change, 0, now)) << "no copy to raise";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FullscreenRaise,
    testing::Values(RaiseCase{"PutDirectlyAboveTheCopy", {Kind::Restacked, kGame, kSurface, false}, true},
                    RaiseCase{"RestackedBelowTheCopy", {Kind::Restacked, kGame, 0x400001, false}, false},
                    RaiseCase{"MovedToTheBottom", {Kind::Restacked, kGame, 0, false}, false},
                    RaiseCase{"TheCopyItself", {Kind::Restacked, kSurface, 0x400001, false}, false},
                    RaiseCase{"NewWindowMapped", {Kind::Mapped, 0x800001, 0, false}, true},
                    RaiseCase{"TheCopyMapped", {Kind::Mapped, kSurface, 0, false}, false},
                    // A game's own menu, or another overlay: left above.
                    RaiseCase{"OverrideRedirectMenuMapped", {Kind::Mapped, 0x400010, 0, true}, false},
                    RaiseCase{"OverrideRedirectPutAbove", {Kind::Restacked, 0x400010, kSurface, true}, false},
                    RaiseCase{"CirculatedToTheTop", {Kind::CirculatedTop, kGame, 0, false}, true},
                    RaiseCase{"CirculatedToTheBottom", {Kind::CirculatedBottom, kGame, 0, false}, false}),
    [](const testing::TestParamInfo<RaiseCase>& info) { return info.param.name; });

TEST(FullscreenRaise, YieldsToAWindowThatFightsForTheTopUntilTheActiveWindowChanges)
{
    FullscreenCoverRules rules;
    ASSERT_TRUE(rules.cover(true, game(true), kOverlay));
    const StackingChange fighter{Kind::Restacked, 0x900001, kSurface, false};
    auto now = FullscreenCoverRules::Clock::now();
    for (int i = 0; i < FullscreenCoverRules::kMaxRaisesPerSecond; ++i)
        EXPECT_TRUE(rules.raiseAfter(fighter, kSurface, now + std::chrono::milliseconds(i))) << i;
    EXPECT_FALSE(rules.raiseAfter(fighter, kSurface, now + std::chrono::milliseconds(30)));
    EXPECT_TRUE(rules.yielded());
    // A second later it still yields: the fight goes on until the focus moves.
    EXPECT_FALSE(rules.raiseAfter(fighter, kSurface, now + std::chrono::seconds(2)));

    rules.activeChanged();
    EXPECT_FALSE(rules.yielded());
    EXPECT_TRUE(rules.raiseAfter(fighter, kSurface, now + std::chrono::seconds(3)));
}

TEST(FullscreenRaise, CountsRaisesPerSecondSoThatANewWindowNowAndThenIsAlwaysAnswered)
{
    FullscreenCoverRules rules;
    ASSERT_TRUE(rules.cover(true, game(true), kOverlay));
    const StackingChange mapped{Kind::Mapped, 0x900001, 0, false};
    const auto start = FullscreenCoverRules::Clock::now();
    // Ten raises a second for a minute: never more than the allowance within one second.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(rules.raiseAfter(mapped, kSurface, start + std::chrono::milliseconds(100 * i))) << i;
    EXPECT_FALSE(rules.yielded());
}

TEST(FullscreenRaise, ShowingTheCopyAgainEndsAYield)
{
    FullscreenCoverRules rules;
    ASSERT_TRUE(rules.cover(true, game(true), kOverlay));
    const StackingChange fighter{Kind::Restacked, 0x900001, kSurface, false};
    const auto now = FullscreenCoverRules::Clock::now();
    for (int i = 0; i <= FullscreenCoverRules::kMaxRaisesPerSecond; ++i)
        rules.raiseAfter(fighter, kSurface, now);
    ASSERT_TRUE(rules.yielded());
    EXPECT_FALSE(rules.cover(true, game(false), kOverlay));
    EXPECT_TRUE(rules.cover(true, game(true), kOverlay));
    EXPECT_TRUE(rules.raiseAfter(fighter, kSurface, now + std::chrono::seconds(1)));
}

TEST(ScreenRect, EmptyRectanglesMeetNothing)
{
    EXPECT_FALSE((ScreenRect{0, 0, 0, 0}).intersects(kOverlay));
    EXPECT_FALSE(kOverlay.intersects(ScreenRect{150, 150, 0, 10}));
    EXPECT_TRUE(kOverlay.intersects(ScreenRect{423, 509, 1, 1}));
    EXPECT_FALSE(kOverlay.intersects(ScreenRect{424, 509, 1, 1}));
}

} // namespace
