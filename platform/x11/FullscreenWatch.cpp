#include "platform/x11/FullscreenWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace vek {

namespace {

// The longest _NET_CLIENT_LIST_STACKING read, in windows: far more than any desktop holds.
constexpr std::uint32_t kMaxStackingWindows = 4096;
// The longest _NET_WM_STATE read, in atoms.
constexpr std::uint32_t kMaxStateAtoms = 64;

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// A reply, or null for a request that failed (a window gone since the event that named it); the error is
// dropped here rather than reaching Qt's error log.
template <typename T> XcbReply<T> take(T* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return XcbReply<T>(reply);
}

XcbReply<xcb_get_property_reply_t> readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                                xcb_atom_t type, std::uint32_t longs)
{
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, longs), &error);
    XcbReply<xcb_get_property_reply_t> result = take(reply, error);
    if (result && (result->format != 32 || result->type != type))
        result.reset();
    return result;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_generic_error_t* error = nullptr;
    auto reply =
        take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), &error),
             error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Root events a SubstructureNotify selection brings.
bool isSubstructureEvent(std::uint8_t type)
{
    switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        return true;
    default:
        return false;
    }
}

// The window an event of those kinds is reported to, and the window it is about. Every one of them
// carries the two as its first two windows, after the header (CreateNotify: parent, then window).
void eventWindows(const xcb_generic_event_t* event, xcb_window_t& reportedTo, xcb_window_t& about)
{
    const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    reportedTo = e->event;
    about = e->window;
}

} // namespace

FullscreenWatch::FullscreenWatch(QWidget* overlay, std::function<void(bool covered)> covered)
    : m_overlay(overlay), m_covered(std::move(covered))
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || x11->display() == nullptr)
        return; // not on X11: the watch stays off
    m_connection = x11->connection();
    m_root = std::uint32_t(DefaultRootWindow(x11->display()));
    m_activeAtom = internAtom(m_connection, "_NET_ACTIVE_WINDOW");
    m_stateAtom = internAtom(m_connection, "_NET_WM_STATE");
    m_fullscreenAtom = internAtom(m_connection, "_NET_WM_STATE_FULLSCREEN");
    m_stackingAtom = internAtom(m_connection, "_NET_CLIENT_LIST_STACKING");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FullscreenWatch::~FullscreenWatch()
{
    if (m_connection == nullptr)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    watchActive(XCB_WINDOW_NONE);
    if (m_rootMaskRead)
        selectOnRoot(m_rootMask);
    xcb_flush(m_connection);
}

void FullscreenWatch::setEnabled(bool on)
{
    m_enabled = on && m_connection != nullptr;
    if (m_enabled && !m_rootMaskRead) {
        xcb_generic_error_t* error = nullptr;
        auto attributes = take(xcb_get_window_attributes_reply(
                                   m_connection, xcb_get_window_attributes(m_connection, m_root), &error),
                               error);
        if (attributes) {
            m_rootMask = attributes->your_event_mask;
            m_rootMaskRead = true;
            m_qtSelectsSubstructure = (m_rootMask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
            // Qt selects property changes on the root for itself; where it does not, the watch adds them,
            // and keeps them: Qt's own selection is never taken away.
            if ((m_rootMask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
                m_rootMask |= XCB_EVENT_MASK_PROPERTY_CHANGE;
                selectOnRoot(m_rootMask);
            }
        }
    }
    evaluate();
    if (!m_enabled)
        watchActive(XCB_WINDOW_NONE);
    if (m_connection != nullptr)
        xcb_flush(m_connection);
}

void FullscreenWatch::setSurface(QWidget* surface)
{
    m_surface = surface != nullptr ? std::uint32_t(surface->internalWinId()) : 0;
    if (m_surface != 0 && m_rules.covering()) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, m_surface, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(m_connection);
    }
}

bool FullscreenWatch::isOwnWindow(std::uint32_t window) const
{
    if (window == m_surface)
        return true;
    for (const QWindow* own : QGuiApplication::allWindows()) {
        if (own->handle() != nullptr && std::uint32_t(own->winId()) == window)
            return true;
    }
    return false;
}

void FullscreenWatch::evaluate()
{
    if (m_connection == nullptr)
        return;
    const std::uint32_t overlay = !m_overlay.isNull() ? std::uint32_t(m_overlay->internalWinId()) : 0;
    if (!m_enabled || overlay == 0) {
        apply(m_rules.cover(false, {}, {}));
        return;
    }

    std::uint32_t active = readActiveWindow();
    // A window of this program is never the game: nor is its selection of events ours to change.
    if (active != XCB_WINDOW_NONE && isOwnWindow(active))
        active = XCB_WINDOW_NONE;
    if (active != m_active) {
        watchActive(active);
        m_rules.activeChanged();
    }

    ActiveWindowFacts facts;
    facts.present = m_active != XCB_WINDOW_NONE;
    ScreenRect overlayRect;
    bool onScreen = false;
    if (facts.present) {
        facts.fullscreen = isFullscreen(m_active);
        if (facts.fullscreen && readRect(m_active, facts.rect)) {
            // Minimized, or on another workspace: the overlay is not to be seen, and no copy shows it.
            onScreen = isViewable(overlay) && readRect(overlay, overlayRect);
            if (onScreen && !m_rules.covering())
                facts.stacking = readStacking(m_active);
        } else {
            facts.fullscreen = false;
        }
    }
    apply(m_rules.cover(onScreen, facts, overlayRect));
}

void FullscreenWatch::apply(bool covering)
{
    if (covering == m_shown)
        return;
    m_shown = covering;
    // Watching before the copy is shown, so that no window mapped meanwhile is missed.
    if (covering && !m_qtSelectsSubstructure) {
        selectOnRoot(m_rootMask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        m_substructureSelected = true;
    }
    if (m_covered)
        m_covered(covering);
    if (!covering && m_substructureSelected) {
        selectOnRoot(m_rootMask);
        m_substructureSelected = false;
    }
    xcb_flush(m_connection);
}

void FullscreenWatch::selectOnRoot(std::uint32_t mask)
{
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
}

void FullscreenWatch::watchActive(std::uint32_t active)
{
    if (m_connection == nullptr || active == m_active)
        return;
    // Checked, with the answer dropped: a window gone meanwhile is no error worth a line in Qt's log.
    if (m_active != XCB_WINDOW_NONE) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_discard_reply(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, m_active, XCB_CW_EVENT_MASK, &none).sequence);
    }
    m_active = active;
    if (active == XCB_WINDOW_NONE)
        return;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, active,
                                                                                 XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        m_active = XCB_WINDOW_NONE;
    }
}

std::uint32_t FullscreenWatch::readActiveWindow()
{
    auto reply = readProperty(m_connection, m_root, m_activeAtom, XCB_ATOM_WINDOW, 1);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool FullscreenWatch::isFullscreen(std::uint32_t window)
{
    auto reply = readProperty(m_connection, window, m_stateAtom, XCB_ATOM_ATOM, kMaxStateAtoms);
    if (!reply)
        return false;
    const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto* end = atoms + xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, end, m_fullscreenAtom) != end;
}

bool FullscreenWatch::readRect(std::uint32_t window, ScreenRect& rect)
{
    const auto geometryCookie = xcb_get_geometry(m_connection, window);
    const auto placeCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
    xcb_generic_error_t* error = nullptr;
    auto geometry = take(xcb_get_geometry_reply(m_connection, geometryCookie, &error), error);
    error = nullptr;
    auto place = take(xcb_translate_coordinates_reply(m_connection, placeCookie, &error), error);
    if (!geometry || !place)
        return false;
    rect = ScreenRect{place->dst_x, place->dst_y, geometry->width, geometry->height};
    return true;
}

bool FullscreenWatch::isViewable(std::uint32_t window)
{
    xcb_generic_error_t* error = nullptr;
    auto attributes = take(xcb_get_window_attributes_reply(
                               m_connection, xcb_get_window_attributes(m_connection, window), &error),
                           error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

ActiveWindowFacts::Stacking FullscreenWatch::readStacking(std::uint32_t window)
{
    using Stacking = ActiveWindowFacts::Stacking;
    const std::uint32_t overlay = std::uint32_t(m_overlay->internalWinId());
    auto reply = readProperty(m_connection, m_root, m_stackingAtom, XCB_ATOM_WINDOW, kMaxStackingWindows);
    if (!reply)
        return Stacking::Unlisted;
    const auto* windows = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto* end = windows + xcb_get_property_value_length(reply.get()) / 4;
    const auto* overlayAt = std::find(windows, end, overlay);
    const auto* activeAt = std::find(windows, end, window);
    if (overlayAt == end || activeAt == end)
        return Stacking::Unlisted;
    // Bottom to top: the later one is above.
    return activeAt > overlayAt ? Stacking::AboveOverlay : Stacking::BelowOverlay;
}

void FullscreenWatch::stackingChanged(const StackingChange& change)
{
    if (!m_rules.raiseAfter(change, m_surface, FullscreenCoverRules::Clock::now()))
        return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, m_surface, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
}

bool FullscreenWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_connection == nullptr || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;

    if (type == XCB_PROPERTY_NOTIFY) {
        if (!m_enabled)
            return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == m_root) {
            if (property->atom == m_activeAtom ||
                (property->atom == m_stackingAtom && m_active != XCB_WINDOW_NONE))
                evaluate();
            return false; // Qt reads the root's properties too
        }
        if (m_active != XCB_WINDOW_NONE && property->window == m_active) {
            if (property->atom == m_stateAtom)
                evaluate();
            return true; // not a window of Qt's
        }
        return false;
    }
    if (!isSubstructureEvent(type))
        return false;

    xcb_window_t reportedTo = 0;
    xcb_window_t about = 0;
    eventWindows(event, reportedTo, about);
    if (m_active != XCB_WINDOW_NONE && reportedTo == m_active) {
        // The active window moved, was resized or went away: does it still cover the overlay?
        if (type == XCB_DESTROY_NOTIFY)
            watchActive(XCB_WINDOW_NONE);
        if (type == XCB_CONFIGURE_NOTIFY || type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY)
            evaluate();
        return true;
    }
    // The root's substructure is the watch's alone (also for events still on their way after it was
    // deselected): Qt asked for none of it.
    if (reportedTo != m_root || about == m_root || !m_rootMaskRead || m_qtSelectsSubstructure)
        return false;
    if (!m_substructureSelected)
        return true;

    StackingChange change;
    change.window = about;
    if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        change.kind = StackingChange::Kind::Restacked;
        change.above = configure->above_sibling;
        change.overrideRedirect = configure->override_redirect != 0;
    } else if (type == XCB_MAP_NOTIFY) {
        change.kind = StackingChange::Kind::Mapped;
        change.overrideRedirect =
            reinterpret_cast<const xcb_map_notify_event_t*>(event)->override_redirect != 0;
    } else if (type == XCB_CIRCULATE_NOTIFY) {
        const auto* circulate = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
        change.kind = circulate->place == XCB_PLACE_ON_TOP ? StackingChange::Kind::CirculatedTop
                                                           : StackingChange::Kind::CirculatedBottom;
    } else {
        return true;
    }
    stackingChanged(change);
    return true;
}

} // namespace vek
