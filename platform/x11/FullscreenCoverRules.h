#pragma once

#include <chrono>
#include <cstdint>

namespace vek {

// A rectangle on the root window, in the X server's pixels.
struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool intersects(const ScreenRect& other) const;
};

// What the window manager says of its active window, as FullscreenWatch read it.
struct ActiveWindowFacts
{
    // Where the manager's stacking list (_NET_CLIENT_LIST_STACKING) puts the active window against the
    // overlay's managed window. Unlisted: one of the two is missing, or the manager keeps no such list.
    enum class Stacking
    {
        AboveOverlay,
        BelowOverlay,
        Unlisted
    };

    bool present = false;    // a window other than the overlay's own is active
    bool fullscreen = false; // its _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN
    ScreenRect rect;         // its place on the root
    Stacking stacking = Stacking::Unlisted;
};

// A window that took a new place in the root's stacking order while the copy was shown: what the root's
// ConfigureNotify, MapNotify and CirculateNotify tell.
struct StackingChange
{
    enum class Kind
    {
        Restacked,       // ConfigureNotify: `window` is now directly above `above` (0: at the bottom)
        Mapped,          // MapNotify: a window mapped goes on top of its siblings
        CirculatedTop,   // CirculateNotify, placed on top
        CirculatedBottom // CirculateNotify, placed at the bottom
    };

    Kind kind = Kind::Restacked;
    std::uint32_t window = 0;
    std::uint32_t above = 0;
    bool overrideRedirect = false;
};

// When the overlay's board is to be shown on its override-redirect copy above a fullscreen window, and
// when that copy is to be raised again. No X here: FullscreenWatch reads the facts and acts on the answers.
//
// A window manager following the desktop standard stacks the focused fullscreen window above its "above"
// band, and the overlay's managed window is hidden then. The copy stands in for it while, and only while,
// all of these hold: the watch is enabled (항상 위로 on, a board shown, the overlay on the screen); the
// active window is fullscreen and overlaps the overlay (a game on another monitor leaves the board where
// it is); and the manager stacked it above the overlay (some managers keep "above" windows above a
// fullscreen one: there nothing changes). Once shown, the copy stays while the first three hold: the
// manager's stacking then only says where the hidden managed window is.
//
// While shown, the copy is raised again when a managed window is put directly above it or mapped on top.
// Windows that are themselves override-redirect (a game's own menus, another overlay) are left above it:
// raising over them would hide a menu or start a raising match. More than kMaxRaisesPerSecond raises in
// one second mean something fights for the top; the copy then yields until the active window changes.
class FullscreenCoverRules
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxRaisesPerSecond = 20;

    // Whether the copy is to be shown, given what holds now; remembers the answer.
    bool cover(bool enabled, const ActiveWindowFacts& active, const ScreenRect& overlay);
    bool covering() const { return m_covering; }

    // A new active window gets a fresh allowance of raises.
    void activeChanged();

    // Whether the copy, the window `surface`, is to be raised again after the change.
    bool raiseAfter(const StackingChange& change, std::uint32_t surface, Clock::time_point now);
    // True once the copy stopped raising itself for the active window.
    bool yielded() const { return m_yielded; }

private:
    bool m_covering = false;
    bool m_yielded = false;
    int m_raisesThisSecond = 0;
    Clock::time_point m_secondStart;
};

} // namespace vek
