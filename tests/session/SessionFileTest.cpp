// The session file's text: what is written reads back the same, and a file that is cut, changed or
// someone else's is refused as a whole.
#include "core/session/SessionFile.h"

#include "core/session/WindowPlacement.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// The built-in boards' tabs: the settings page's, then theirs.
constexpr int kHyulpoongTab = 1;
constexpr int kBuyodoTab = 2;

Session fullSession()
{
    Session session;
    session.tab = kBuyodoTab;
    session.window = WindowPlace{-40, 1200};
    session.board("hyulpoong") = {
        true, 1765800000, {{1, 1765800419, 0}, {5, 1765800899, -30}, {9, 1765700000, 0}}, {}};
    session.board("buyodo") = {false, std::nullopt, {{3, 1765801020, -10}, {4, 1765800899, 0}}, {1, 5}};
    return session;
}

const char* const kFullText = "[VekTimerSession]\n"
                              "Version=1\n"
                              "Tab=2\n"
                              "Window=-40,1200\n"
                              "[Hyulpoong]\n"
                              "MinusTen=1\n"
                              "AlarmOwedSince=1765800000\n"
                              "Slot=1,1765800419,0\n"
                              "Slot=5,1765800899,-30\n"
                              "Slot=9,1765700000,0\n"
                              "[Buyodo]\n"
                              "MinusTen=0\n"
                              "Killed=1\n"
                              "Killed=5\n"
                              "Slot=3,1765801020,-10\n"
                              "Slot=4,1765800899,0\n"
                              "[End]\n";

TEST(SessionFileTest, WritesTheDocumentedLinesAndReadsThemBack)
{
    EXPECT_EQ(formatSession(fullSession()), kFullText);
    std::string why;
    const auto read = parseSession(kFullText, &why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(*read, fullSession());

    const Session empty;
    const auto emptyRead = parseSession(formatSession(empty), &why);
    ASSERT_TRUE(emptyRead.has_value()) << why;
    EXPECT_EQ(*emptyRead, empty);
    EXPECT_FALSE(emptyRead->window.has_value());
}

// A player's boards follow the built-in ones, in the order of their ids; one with nothing to keep writes
// nothing, so that a file without them is what it always was; one not in the catalog (its file moved
// away for now) reads back and is kept.
TEST(SessionFileTest, PlayersBoardsFollowTheBuiltinOnes)
{
    Session session = fullSession();
    session.tab = 4;
    session.board("twin-lords") = {false, std::nullopt, {{3, 1765801020, 0}}, {1}};
    session.board("desert-3") = {true, 1765800000, {{2, 1765800300, -10}}, {}};
    session.board("quiet") = {};
    std::string text = kFullText;
    text.replace(text.find("Tab=2"), 5, "Tab=4");
    text.replace(text.find("[End]"), 5,
                 "[Desert-3]\nMinusTen=1\nAlarmOwedSince=1765800000\nSlot=2,1765800300,-10\n"
                 "[Twin-lords]\nMinusTen=0\nKilled=1\nSlot=3,1765801020,0\n[End]");
    EXPECT_EQ(formatSession(session), text);
    std::string why;
    const auto read = parseSession(text, &why);
    ASSERT_TRUE(read.has_value()) << why;
    session.boards.erase("quiet");
    EXPECT_EQ(*read, session);

    for (const char* wrong :
         {"[Desert-3]\nMinusTen=0\n[Desert-3]\nMinusTen=0\n[End]\n", "[Buyodo]\nMinusTen=0\n[End]\n",
          "[desert]\nMinusTen=0\n[End]\n", "[De sert]\nMinusTen=0\n[End]\n",
          "[Desert]\nMinusTen=0\nSlot=10,1765800300,0\n[End]\n",
          // Written never: a board's section that holds nothing, sections out of order.
          "[Desert]\nMinusTen=0\n[End]\n", "[Desert]\nMinusTen=1\n[Cave]\nMinusTen=1\n[End]\n"}) {
        std::string broken = kFullText;
        broken.replace(broken.find("[End]\n"), 6, wrong);
        EXPECT_FALSE(parseSession(broken).has_value()) << wrong;
    }
}

TEST(SessionFileTest, TheFurthestTimesAndTheLeastCorrectionReadBack)
{
    Session session;
    session.board("hyulpoong") = {
        false, -(std::int64_t(1) << 37), {{1, std::int64_t(1) << 37, -1073741820}}, {}};
    session.board("buyodo") = {false, std::int64_t(1) << 37, {{6, -(std::int64_t(1) << 37), 0}}, {}};
    std::string why;
    const auto read = parseSession(formatSession(session), &why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(*read, session);
}

TEST(SessionFileTest, EveryCutOfAWholeFileIsRefused)
{
    const std::string text = kFullText;
    for (std::size_t size = 0; size < text.size(); ++size)
        EXPECT_FALSE(parseSession(text.substr(0, size)).has_value()) << "cut at " << size;
}

struct BadCase
{
    const char* name;
    std::string find;    // the first occurrence of this in the whole file...
    std::string replace; // ...is replaced with this
};

class SessionFileBadTest : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(SessionFileBadTest, IsRefusedAsAWholeWithAReason)
{
    std::string text = kFullText;
    const std::size_t at = text.find(GetParam().find);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().find.size(), GetParam().replace);
    std::string why;
    EXPECT_FALSE(parseSession(text, &why).has_value()) << text;
    EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionFileBadTest,
    ::testing::Values(
        BadCase{"Foreign", "[VekTimerSession]", "[WINDOW]"},
        BadCase{"SettingsFile", "[VekTimerSession]\nVersion=1\nTab=2\n", "[WINDOW]\nIsMostTop=1\n"},
        BadCase{"LaterVersion", "Version=1", "Version=2"}, BadCase{"TabOutOfRange", "Tab=2", "Tab=65"},
        BadCase{"TabNotANumber", "Tab=2", "Tab=two"},
        BadCase{"WindowOneNumber", "Window=-40,1200", "Window=-40"},
        BadCase{"WindowThreeNumbers", "Window=-40,1200", "Window=1,2,3"},
        BadCase{"WindowHuge", "Window=-40,1200", "Window=99999999999,0"},
        BadCase{"KeyOutOfRange", "Slot=9,", "Slot=10,"}, BadCase{"BuyodoKeySeven", "Slot=4,", "Slot=7,"},
        BadCase{"KeyZero", "Slot=1,", "Slot=0,"}, BadCase{"KeysOutOfOrder", "Slot=5,", "Slot=1,"},
        BadCase{"PositiveCorrection", "-30\n", "30\n"}, BadCase{"CorrectionNotOfTen", "-30\n", "-35\n"},
        BadCase{"LeadingZero", "Slot=5,", "Slot=05,"}, BadCase{"PlusSign", "Slot=5,", "Slot=+5,"},
        BadCase{"Blank", "Slot=5,", "Slot= 5,"},
        BadCase{"DueBeyondAnyClock", "1765800899,-30", "99999999999999,-30"},
        // The times are 2^37 s either way of the epoch at most, corrections -2^30 s at least.
        BadCase{"DueJustBeyondAnyClock", "1765800899,-30", "137438953473,-30"},
        BadCase{"DueJustBeforeAnyClock", "1765800899,-30", "-137438953473,-30"},
        BadCase{"AlarmOwedSinceJustBeyondAnyClock", "AlarmOwedSince=1765800000",
                "AlarmOwedSince=137438953473"},
        BadCase{"AlarmOwedSinceJustBeforeAnyClock", "AlarmOwedSince=1765800000",
                "AlarmOwedSince=-137438953473"},
        BadCase{"AlarmOwedSinceNotANumber", "AlarmOwedSince=1765800000", "AlarmOwedSince=soon"},
        BadCase{"CorrectionJustBelowTheLeast", "-30\n", "-1073741830\n"},
        // Past 32 bits: a cut to 32 bits would read it as +2147483646.
        BadCase{"CorrectionBeyond32Bits", "-30\n", "-2147483650\n"},
        BadCase{"MinusTenTwo", "MinusTen=1", "MinusTen=2"}, BadCase{"MinusTenMissing", "MinusTen=0\n", ""},
        BadCase{"MinusTenTwice", "MinusTen=0\n", "MinusTen=0\nMinusTen=0\n"},
        BadCase{"KilledAfterSlots", "Killed=5\nSlot=3,1765801020,-10\n", "Slot=3,1765801020,-10\nKilled=5\n"},
        BadCase{"KilledTwice", "Killed=5", "Killed=1"},
        BadCase{"UnknownKey", "MinusTen=0\n", "MinusTen=0\nColour=3\n"},
        BadCase{"SectionsSwapped", "[Hyulpoong]", "[Buyodo]"}, BadCase{"NoEnd", "[End]\n", ""},
        BadCase{"TextAfterEnd", "[End]\n", "[End]\nSlot=1,1,0\n"},
        BadCase{"CarriageReturns", "Tab=2\n", "Tab=2\r\n"},
        BadCase{"NulByte", "Tab=2",
                std::string("Tab=\0"
                            "2",
                            6)},
        BadCase{"Garbage", "[Hyulpoong]", "\x89PNG\r\n\x1a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char* name;
    WindowPlace place;
    bool onScreen;
    WindowPlace reachable; // where it goes, so that its title bar and tab captions are on the screens
};

class WindowPlacementTest : public ::testing::TestWithParam<PlaceCase>
{
};

// Two screens side by side, the right one lower: 1280 x 1024 at 0,0 and 1920 x 1080 at 1280,200.
TEST_P(WindowPlacementTest, NeedsAGripOfTheTitleBarOnOneScreen)
{
    const ScreenArea screens[] = {{0, 0, 1280, 1024}, {1280, 200, 1920, 1080}};
    EXPECT_EQ(placeIsOnScreens(GetParam().place, 320, 420, screens), GetParam().onScreen);
    if (GetParam().onScreen) {
        EXPECT_EQ(keepTopReachable(GetParam().place, 320, 420, {300, 60}, screens), GetParam().reachable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlacementTest,
    ::testing::Values(PlaceCase{"TopLeft", {0, 0}, true, {0, 0}},
                      PlaceCase{"MostlyOffTheLeftEdge", {-256, 100}, true, {0, 100}},
                      PlaceCase{"TooFarOffTheLeftEdge", {-257, 100}, false, {}},
                      PlaceCase{"AboveTheTop", {100, -1}, false, {}},
                      PlaceCase{"TitleBarAtTheBottomEdge", {100, 1000}, true, {100, 964}},
                      PlaceCase{"TitleBarBelowTheBottomEdge", {100, 1001}, false, {}},
                      PlaceCase{"OnTheSecondScreen", {2000, 900}, true, {2000, 900}},
                      PlaceCase{"InTheGapAboveTheSecondScreen", {2000, 100}, false, {}},
                      PlaceCase{"AcrossBothScreens", {1100, 300}, true, {1100, 300}},
                      PlaceCase{"TitleBarCornerMostlyOnTheSecond", {1216, 1000}, true, {1280, 1000}},
                      PlaceCase{"TabsBelowTheSecondScreen", {2000, 1250}, true, {2000, 1220}},
                      PlaceCase{"FarAway", {100000, 100000}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementTest, AWindowWithOnlyItsTitleBarCornerOnTheScreenComesBackWithItsTabs)
{
    // One 1280 x 1024 screen, the window's place 64 x 24 pixels from its bottom right corner.
    const ScreenArea screen[] = {{0, 0, 1280, 1024}};
    ASSERT_TRUE(placeIsOnScreens({1216, 1000}, 320, 420, screen));
    EXPECT_EQ(keepTopReachable({1216, 1000}, 320, 420, {300, 60}, screen), (WindowPlace{980, 964}));
    // A screen narrower than the captions keeps their left end, where the first tab is.
    const ScreenArea narrow[] = {{0, 0, 200, 1024}};
    EXPECT_EQ(keepTopReachable({50, 10}, 320, 420, {300, 60}, narrow), (WindowPlace{0, 10}));
}

TEST(WindowPlacementTest, NoScreensOrNoSizeIsNowhere)
{
    EXPECT_FALSE(placeIsOnScreens({0, 0}, 320, 420, {}));
    const ScreenArea screen[] = {{0, 0, 1280, 1024}};
    EXPECT_FALSE(placeIsOnScreens({0, 0}, 0, 420, screen));
    EXPECT_TRUE(placeIsOnScreens({0, 0}, 10, 10, screen));
}

} // namespace
} // namespace vek
