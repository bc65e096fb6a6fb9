#pragma once

#include <string>

namespace vek {

// Why the overlay cannot open its window, found before anything that needs a display is made.
enum class DisplayProblem
{
    None,
    NoDisplay,              // neither an X display nor a Wayland session is named
    WaylandWithoutXWayland, // a Wayland session names no X display: XWayland is off
    NoAnswer,               // the X display named does not answer in time
    Refused,                // the X display named refused the connection, or is not there
};

// The desktop the player is on, as far as it matters for the advice: from XDG_CURRENT_DESKTOP (a list
// separated by colons, such as "ubuntu:GNOME") and whether a sway socket is named.
enum class DesktopKind
{
    Unknown,
    Gnome,
    Kde,
    Sway,
};
DesktopKind desktopKindFrom(const char* currentDesktop, const char* swaySocket);

// What the player reads: a summary and a body, each in Korean then English, the body saying what is
// missing and what to do. `display` is the X display named (DISPLAY), shown as it is only when it is
// printable ASCII.
struct DisplayProblemText
{
    std::string summary;
    std::string body;
};
DisplayProblemText displayProblemText(DisplayProblem problem, DesktopKind desktop, const std::string& display,
                                      int waitedSeconds);

} // namespace vek
