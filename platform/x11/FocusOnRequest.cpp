#include "platform/x11/FocusOnRequest.h"

#include <QWindow>
#include <X11/Xlib.h>
#include <cstring>
#include <optional>
#include <xcb/xproto.h>

namespace vek {

namespace {

// Long enough for the window manager to pass the click's press on after its offer, short enough not to
// be noticed when the focus is asked for on purpose.
constexpr int kPressWaitMs = 150;

} // namespace

std::optional<std::uint32_t> FocusOnRequest::pressTime(const xcb_generic_event_t& event) const
{
    const int type = typeOf(event);
    if (type == XCB_BUTTON_PRESS)
        return as<xcb_button_press_event_t>(event).time;
    if (type != XCB_GE_GENERIC || m_xinputOpcode < 0)
        return std::nullopt;
    const auto& generic = as<xcb_ge_generic_event_t>(event);
    constexpr std::uint16_t kXIButtonPress = 4;
    if (generic.extension != m_xinputOpcode || generic.event_type != kXIButtonPress)
        return std::nullopt;
    // XIDeviceEvent: the generic header (type, extension, sequence, length, event type), the device, the
    // time.
    std::uint32_t time = 0;
    std::memcpy(&time, reinterpret_cast<const char*>(&event) + 12, sizeof time);
    return time;
}

FocusOnRequest::FocusOnRequest(QWidget* window) : XcbWindowFilter(window)
{
    Display* display = x11Display();
    if (display == nullptr)
        return;
    m_protocols = std::uint32_t(XInternAtom(display, "WM_PROTOCOLS", False));
    m_takeFocus = std::uint32_t(XInternAtom(display, "WM_TAKE_FOCUS", False));
    int firstEvent = 0, firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &m_xinputOpcode, &firstEvent, &firstError))
        m_xinputOpcode = -1;
    m_wait.setSingleShot(true);
    m_wait.setInterval(kPressWaitMs);
    QObject::connect(&m_wait, &QTimer::timeout, [this] { takeOffer(); });
}

bool FocusOnRequest::xcbEvent(const xcb_generic_event_t& event)
{
    if (const std::optional<std::uint32_t> time = pressTime(event)) {
        m_pressSeen = true;
        m_lastPressTime = *time;
        if (m_offered && *time == m_offerTime) {
            m_offered = false; // the click the offer was made for: declined
            m_wait.stop();
        }
        return false;
    }
    if (typeOf(event) != XCB_CLIENT_MESSAGE)
        return false;
    const auto& client = as<xcb_client_message_event_t>(event);
    if (client.format != 32 || client.type != m_protocols || client.data.data32[0] != m_takeFocus ||
        client.window != windowId())
        return false;
    const QWindow* handle = window()->windowHandle();
    if (handle == nullptr || !(handle->flags() & Qt::WindowDoesNotAcceptFocus))
        return false; // a window that takes the focus on clicks: Qt's own handling
    const std::uint32_t time = client.data.data32[1];
    if (m_pressSeen && time != XCB_CURRENT_TIME && time == m_lastPressTime)
        return true; // its click came first
    m_offered = true;
    m_offerTime = time;
    m_wait.start();
    return true;
}

void FocusOnRequest::takeOffer()
{
    if (!m_offered || window() == nullptr || !window()->isVisible())
        return;
    m_offered = false;
    Display* display = x11Display();
    if (display == nullptr)
        return;
    XSetInputFocus(display, Window(windowId()), RevertToParent, Time(m_offerTime));
    XFlush(display);
}

} // namespace vek
