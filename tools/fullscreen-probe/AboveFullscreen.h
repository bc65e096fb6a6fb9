#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <functional>

namespace vek {

// Keeps an unmanaged (override-redirect) surface above a focused fullscreen window, driven by events
// only. A window manager following the desktop standard stacks the active fullscreen window above its
// "above" band, so the overlay's managed window is hidden then; an override-redirect window is outside
// the manager's layers and stays where it is put, so this surface stands in for the overlay while, and
// only while, the active window is fullscreen and covers the overlay.
//
// What it listens to, all through events on the display the caller reads:
//  - the root's _NET_ACTIVE_WINDOW (PropertyNotify): which window has the focus;
//  - the active window's _NET_WM_STATE (PropertyNotify) and geometry (ConfigureNotify): whether it is
//    fullscreen and over the overlay;
//  - the root's _NET_CLIENT_LIST_STACKING (PropertyNotify): whether the manager stacked the fullscreen
//    window above the overlay's managed window at all. Some managers keep "above" windows above a
//    fullscreen one; there the overlay stays as it is and no surface is shown;
//  - while the surface is shown, the root's substructure (ConfigureNotify, MapNotify, CirculateNotify):
//    a managed window put directly above the surface, which is then raised again. Windows of other programs
//    that are themselves override-redirect (a game's own menus, another overlay) are left above: raising over
//    them would hide a menu or start a raising match. Raising more than kMaxRaisesPerSecond times in a
//    second stops the raising until the next change of the active window.
class AboveFullscreen
{
public:
    struct Hooks
    {
        // The overlay's rectangle on the root window, at the moment of asking.
        std::function<XRectangle()> overlayRect;
        // The surface should be shown (true) or hidden (false); called on changes only.
        std::function<void(bool)> engage;
        // The surface was raised again; for the probe's log.
        std::function<void(Window above)> raised;
    };

    static constexpr int kMaxRaisesPerSecond = 20;

    // Selects the root's events on the display. The surface is the override-redirect window to raise;
    // the overlay is the managed window, which never counts as the fullscreen window.
    AboveFullscreen(Display* display, Window overlay, Window surface, Hooks hooks);
    ~AboveFullscreen();
    AboveFullscreen(const AboveFullscreen&) = delete;
    AboveFullscreen& operator=(const AboveFullscreen&) = delete;

    // Looks at one event of the display; returns true when it was about the stacking or the focus.
    bool handle(const XEvent& event);
    // Reads the active window and its state anew; the constructor does it once.
    void evaluate();

    bool engaged() const { return m_engaged; }
    long raises() const { return m_raises; }
    long evaluations() const { return m_evaluations; }

private:
    void watchActive(Window active);
    bool isFullscreen(Window window);
    bool covers(Window window);
    bool stackedAboveOverlay(Window window);
    void raise(Window above);

    Display* m_display;
    Window m_root;
    Window m_overlay;
    Window m_surface;
    Hooks m_hooks;
    Atom m_activeAtom;
    Atom m_stateAtom;
    Atom m_fullscreenAtom;
    Atom m_stackingAtom;
    long m_rootMask = 0;
    Window m_active = None;
    bool m_engaged = false;
    long m_raises = 0;
    long m_evaluations = 0;
    int m_raisesThisSecond = 0;
    bool m_floodStopped = false;
    std::chrono::steady_clock::time_point m_secondStart;
};

} // namespace vek
