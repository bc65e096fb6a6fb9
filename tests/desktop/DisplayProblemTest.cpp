// The start without a display: which desktop the player is on, and what the message says for each problem.
#include "core/desktop/DisplayProblem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vek::DesktopKind;
using vek::DisplayProblem;

struct DesktopCase
{
    const char* currentDesktop;
    const char* swaySocket;
    DesktopKind kind;
};

class DesktopKindTest : public ::testing::TestWithParam<DesktopCase>
{
};

TEST_P(DesktopKindTest, ReadsTheDesktopFromTheEnvironment)
{
    EXPECT_EQ(vek::desktopKindFrom(GetParam().currentDesktop, GetParam().swaySocket), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DesktopKindTest,
    ::testing::Values(DesktopCase{"GNOME", nullptr, DesktopKind::Gnome},
                      DesktopCase{"ubuntu:GNOME", nullptr, DesktopKind::Gnome},
                      DesktopCase{"KDE", nullptr, DesktopKind::Kde}, DesktopCase{"kde", "", DesktopKind::Kde},
                      DesktopCase{"sway", nullptr, DesktopKind::Sway},
                      DesktopCase{nullptr, "/run/user/1000/sway-ipc.sock", DesktopKind::Sway},
                      DesktopCase{"XFCE", nullptr, DesktopKind::Unknown},
                      // A name that only contains another is not that desktop.
                      DesktopCase{"GNOME-Flashback-X", nullptr, DesktopKind::Unknown},
                      DesktopCase{"", "", DesktopKind::Unknown},
                      DesktopCase{nullptr, nullptr, DesktopKind::Unknown}));

struct TextCase
{
    const char* name;
    DisplayProblem problem;
    DesktopKind desktop;
    std::string display;
    std::vector<std::string> says;
    std::vector<std::string> saysNot;
};

class DisplayProblemTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DisplayProblemTextTest, SaysWhatIsMissingAndWhatToDoInKoreanAndEnglish)
{
    const TextCase& c = GetParam();
    const vek::DisplayProblemText text = vek::displayProblemText(c.problem, c.desktop, c.display, 5);
    const std::string all = text.summary + "\n" + text.body;
    // Both languages, each in the summary and the body.
    EXPECT_NE(text.summary.find(" / "), std::string::npos) << text.summary;
    EXPECT_NE(text.body.find('\n'), std::string::npos) << text.body;
    for (const std::string& piece : c.says)
        EXPECT_NE(all.find(piece), std::string::npos) << "missing \"" << piece << "\" in\n" << all;
    for (const std::string& piece : c.saysNot)
        EXPECT_EQ(all.find(piece), std::string::npos) << "\"" << piece << "\" in\n" << all;
}

INSTANTIATE_TEST_SUITE_P(
    Problems, DisplayProblemTextTest,
    ::testing::Values(
        TextCase{"NoDisplay",
                 DisplayProblem::NoDisplay,
                 DesktopKind::Unknown,
                 "",
                 {"DISPLAY", "데스크톱 세션 안에서", "from within a desktop session"},
                 {"XWayland를 켜세요"}},
        TextCase{"WaylandOnGnome",
                 DisplayProblem::WaylandWithoutXWayland,
                 DesktopKind::Gnome,
                 "",
                 {"XWayland", "GNOME: XWayland는", "GNOME: XWayland is on unless"},
                 {"sway", "KDE"}},
        TextCase{"WaylandOnKde",
                 DisplayProblem::WaylandWithoutXWayland,
                 DesktopKind::Kde,
                 "",
                 {"Legacy X11 App Support"},
                 {"GNOME", "sway"}},
        TextCase{"WaylandOnSway",
                 DisplayProblem::WaylandWithoutXWayland,
                 DesktopKind::Sway,
                 "",
                 {"'xwayland enable'", "restart sway"},
                 {"GNOME", "KDE"}},
        // On a desktop it does not know, it names all three.
        TextCase{"WaylandElsewhere",
                 DisplayProblem::WaylandWithoutXWayland,
                 DesktopKind::Unknown,
                 "",
                 {"GNOME:", "KDE Plasma:", "sway:"},
                 {}},
        TextCase{"Silent",
                 DisplayProblem::NoAnswer,
                 DesktopKind::Unknown,
                 ":7",
                 {"X 디스플레이 :7", "The X display :7 does not answer", "5초", "Waited 5 s"},
                 {}},
        TextCase{"Refused",
                 DisplayProblem::Refused,
                 DesktopKind::Unknown,
                 "host:3.0",
                 {"host:3.0", "refused"},
                 {}},
        // A name with control characters is not printed as it is.
        TextCase{
            "OddName", DisplayProblem::Refused, DesktopKind::Unknown, ":1\x1b[31m", {"(DISPLAY)"}, {"\x1b"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
