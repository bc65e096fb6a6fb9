#include "core/desktop/DisplayProblem.h"

#include <string_view>

namespace vek {

namespace {

// True when `list` (names separated by colons) holds `name`, compared without regard to case.
bool listHolds(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        if (item.size() == name.size()) {
            bool same = true;
            for (std::size_t i = 0; i < item.size() && same; ++i) {
                const char a = item[i] >= 'A' && item[i] <= 'Z' ? char(item[i] - 'A' + 'a') : item[i];
                const char b = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
                same = a == b;
            }
            if (same)
                return true;
        }
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

// The display's name as typed, or a stand-in when it holds anything but printable ASCII: the text goes
// to a terminal and a notification, and a name from the environment is not ours to print blindly.
std::string shownDisplay(const std::string& display)
{
    if (display.empty() || display.size() > 64)
        return "(DISPLAY)";
    for (const char c : display) {
        if (c < 0x21 || c > 0x7e)
            return "(DISPLAY)";
    }
    return display;
}

struct Advice
{
    const char* korean;
    const char* english;
};

constexpr Advice kGnome{
    "GNOME: XWayland는 따로 끄지 않았다면 켜져 있습니다. 끈 설정을 되돌리고 다시 로그인하세요.",
    "GNOME: XWayland is on unless it was disabled; undo that and log in again."};
constexpr Advice kKde{
    "KDE Plasma: 시스템 설정의 'Legacy X11 App Support'(레거시 X11 앱 지원)에서 X11 앱 지원을 "
    "확인하세요.",
    "KDE Plasma: check X11 app support under System Settings, 'Legacy X11 App Support'."};
constexpr Advice kSway{"sway: 설정 파일에 'xwayland enable'을 넣고 sway를 다시 시작하세요.",
                       "sway: put 'xwayland enable' in its configuration and restart sway."};

std::string adviceLines(DesktopKind desktop, bool korean)
{
    const auto line = [korean](const Advice& advice) {
        return std::string("\n  ") + (korean ? advice.korean : advice.english);
    };
    switch (desktop) {
    case DesktopKind::Gnome:
        return line(kGnome);
    case DesktopKind::Kde:
        return line(kKde);
    case DesktopKind::Sway:
        return line(kSway);
    case DesktopKind::Unknown:
        break;
    }
    return line(kGnome) + line(kKde) + line(kSway);
}

} // namespace

DesktopKind desktopKindFrom(const char* currentDesktop, const char* swaySocket)
{
    const std::string_view desktops = currentDesktop != nullptr ? currentDesktop : "";
    if (listHolds(desktops, "GNOME"))
        return DesktopKind::Gnome;
    if (listHolds(desktops, "KDE"))
        return DesktopKind::Kde;
    if (listHolds(desktops, "sway") || (swaySocket != nullptr && swaySocket[0] != '\0'))
        return DesktopKind::Sway;
    return DesktopKind::Unknown;
}

DisplayProblemText displayProblemText(DisplayProblem problem, DesktopKind desktop, const std::string& display,
                                      int waitedSeconds)
{
    const std::string name = shownDisplay(display);
    switch (problem) {
    case DisplayProblem::None:
        break;
    case DisplayProblem::NoDisplay:
        return {"화면(X 디스플레이)이 없어 시작하지 않습니다 / No display to open the overlay on",
                "Vek Dozov2는 X11 데스크톱(Wayland에서는 XWayland)에 창을 띄웁니다. DISPLAY가 비어 있으니 "
                "데스크톱 세션 안에서 실행하세요.\n"
                "Vek Dozov2 opens its window on an X11 desktop (XWayland under Wayland). DISPLAY is not set: "
                "start it from within a desktop session."};
    case DisplayProblem::WaylandWithoutXWayland:
        return {
            "XWayland가 꺼져 있어 시작하지 않습니다 / XWayland is off: the overlay cannot start",
            "이 Wayland 세션에는 X 디스플레이(DISPLAY)가 없습니다. 항상 위에 떠 있기와 게임 중 키 듣기에는 "
            "XWayland가 필요합니다. XWayland를 켜세요:" +
                adviceLines(desktop, true) +
                "\nThis Wayland session has no X display (DISPLAY). Staying on top and hearing the keys "
                "typed into the game need XWayland. Turn it on:" +
                adviceLines(desktop, false)};
    case DisplayProblem::NoAnswer:
        return {"X 디스플레이 " + name + "에서 답이 없어 시작하지 않습니다 / The X display " + name +
                    " does not answer",
                std::to_string(waitedSeconds) +
                    "초를 기다렸습니다. X 서버가 멈췄거나 다른 세션의 것입니다. 데스크톱 세션 안에서 다시 "
                    "실행하세요.\nWaited " +
                    std::to_string(waitedSeconds) +
                    " s. The X server hangs or belongs to another session: start the overlay again from "
                    "within your desktop session."};
    case DisplayProblem::Refused:
        return {"X 디스플레이 " + name +
                    "에 연결할 수 없어 시작하지 않습니다 / Cannot connect to the X display " + name,
                "그 X 서버가 없거나 연결을 거부했습니다(권한). 데스크톱 세션 안에서 실행하세요.\n"
                "No X server is there, or it refused the connection (authorization): start the overlay "
                "from within your desktop session."};
    }
    return {};
}

} // namespace vek
