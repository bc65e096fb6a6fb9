#include "tools/fullscreen-probe/AboveFullscreen.h"

#include <X11/Xatom.h>
#include <algorithm>

namespace vek {

namespace {

// A window that went away between an event and the request about it answers with BadWindow; such a
// window simply no longer counts. Requests about windows of other programs go through this guard.
int s_lastError = 0;
int recordError(Display*, XErrorEvent* error)
{
    s_lastError = error->error_code;
    return 0;
}

class ErrorGuard
{
public:
    explicit ErrorGuard(Display* display) : m_display(display)
    {
        XSync(m_display, False);
        s_lastError = 0;
        m_previous = XSetErrorHandler(recordError);
    }
    ~ErrorGuard()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    bool failed()
    {
        XSync(m_display, False);
        return s_lastError != 0;
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

} // namespace

AboveFullscreen::AboveFullscreen(Display* display, Window overlay, Window surface, Hooks hooks)
    : m_display(display), m_root(DefaultRootWindow(display)), m_overlay(overlay), m_surface(surface),
      m_hooks(std::move(hooks)), m_activeAtom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      m_stateAtom(XInternAtom(display, "_NET_WM_STATE", False)),
      m_fullscreenAtom(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)),
      m_stackingAtom(XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False)),
      m_secondStart(std::chrono::steady_clock::now())
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, m_root, &attributes);
    // Adds to what this client already selects on the root rather than replacing it. The root's
    // substructure is watched only while the surface is shown: other windows' moves then cost nothing.
    m_rootMask = attributes.your_event_mask | PropertyChangeMask;
    XSelectInput(display, m_root, m_rootMask);
    evaluate();
}

AboveFullscreen::~AboveFullscreen()
{
    watchActive(None);
}

bool AboveFullscreen::handle(const XEvent& event)
{
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.window == m_root && event.xproperty.atom == m_activeAtom) {
            m_floodStopped = false;
            evaluate();
            return true;
        }
        if (event.xproperty.window == m_root && event.xproperty.atom == m_stackingAtom) {
            if (m_active != None)
                evaluate();
            return true;
        }
        if (event.xproperty.window == m_active && event.xproperty.atom == m_stateAtom) {
            evaluate();
            return true;
        }
        return false;
    case ConfigureNotify:
        if (event.xconfigure.window == m_active && event.xconfigure.event == m_active) {
            evaluate(); // the active window moved or was resized: does it still cover the overlay?
            return true;
        }
        if (event.xconfigure.event != m_root)
            return false;
        // Only a window put directly above the surface hides it; the surface's own moves and windows
        // stacked anywhere below it change nothing.
        if (m_engaged && event.xconfigure.window != m_surface && event.xconfigure.above == m_surface &&
            !event.xconfigure.override_redirect)
            raise(event.xconfigure.window);
        return true;
    case MapNotify:
        if (event.xmap.event != m_root)
            return false;
        // A newly mapped window goes to the top of the stack.
        if (m_engaged && event.xmap.window != m_surface && !event.xmap.override_redirect)
            raise(event.xmap.window);
        return true;
    case CirculateNotify:
        if (event.xcirculate.event != m_root)
            return false;
        if (m_engaged && event.xcirculate.window != m_surface && event.xcirculate.place == PlaceOnTop)
            raise(event.xcirculate.window);
        return true;
    case DestroyNotify:
        if (event.xdestroywindow.window == m_active) {
            m_active = None;
            evaluate();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void AboveFullscreen::evaluate()
{
    ++m_evaluations;
    Window active = None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_root, m_activeAtom, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    if (active == m_overlay || active == m_surface)
        active = None;
    if (active != m_active)
        watchActive(active);

    // Once shown, the surface stays while the window is fullscreen and active: the manager's stacking
    // then only says where the (hidden) managed window is.
    const bool engage = m_active != None && isFullscreen(m_active) && covers(m_active) &&
                        (m_engaged || stackedAboveOverlay(m_active));
    if (engage == m_engaged)
        return;
    m_engaged = engage;
    m_raisesThisSecond = 0;
    m_floodStopped = false;
    // Watching before the surface is shown, so that no window mapped meanwhile is missed.
    if (engage)
        XSelectInput(m_display, m_root, m_rootMask | SubstructureNotifyMask);
    m_hooks.engage(engage);
    if (!engage)
        XSelectInput(m_display, m_root, m_rootMask);
}

void AboveFullscreen::watchActive(Window active)
{
    ErrorGuard guard(m_display);
    if (m_active != None)
        XSelectInput(m_display, m_active, NoEventMask);
    m_active = active;
    if (active != None) {
        XSelectInput(m_display, active, PropertyChangeMask | StructureNotifyMask);
        if (guard.failed())
            m_active = None;
    }
}

bool AboveFullscreen::isFullscreen(Window window)
{
    ErrorGuard guard(m_display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool fullscreen = false;
    if (XGetWindowProperty(m_display, window, m_stateAtom, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        if (format == 32)
            fullscreen = std::find(atoms, atoms + count, m_fullscreenAtom) != atoms + count;
        XFree(data);
    }
    return fullscreen && !guard.failed();
}

bool AboveFullscreen::covers(Window window)
{
    ErrorGuard guard(m_display);
    XWindowAttributes attributes{};
    Window child = None;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(m_display, window, &attributes) == 0 ||
        !XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child) || guard.failed())
        return false;
    // A fullscreen window on another monitor leaves the overlay in sight: nothing to do then.
    const XRectangle overlay = m_hooks.overlayRect();
    return x < overlay.x + overlay.width && overlay.x < x + attributes.width &&
           y < overlay.y + overlay.height && overlay.y < y + attributes.height;
}

bool AboveFullscreen::stackedAboveOverlay(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_root, m_stackingAtom, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
        return true; // a manager that does not tell: assume the standard's layers
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    const auto* end = windows + (format == 32 ? count : 0);
    const auto* overlay = std::find(windows, end, m_overlay);
    const auto* fullscreen = std::find(windows, end, window);
    // Bottom to top: the fullscreen window after the overlay is above it.
    const bool above = overlay == end || fullscreen == end || fullscreen > overlay;
    XFree(data);
    return above;
}

void AboveFullscreen::raise(Window above)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_secondStart >= std::chrono::seconds(1)) {
        m_secondStart = now;
        m_raisesThisSecond = 0;
    }
    if (m_floodStopped)
        return;
    if (++m_raisesThisSecond > kMaxRaisesPerSecond) {
        // Something keeps putting itself above the surface: let it, rather than match it raise for raise.
        m_floodStopped = true;
        return;
    }
    ++m_raises;
    XRaiseWindow(m_display, m_surface);
    XFlush(m_display);
    if (m_hooks.raised)
        m_hooks.raised(above);
}

} // namespace vek
