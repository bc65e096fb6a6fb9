#include "platform/x11/FocusOnRequest.h"

#include <QCoreApplication>
#include <QGuiApplication>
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

Display* x11Display()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

// The time of a pointer button press, in either form Qt may get it: the core event, or XInput 2's
// XI_ButtonPress, which Qt asks for where the server has it.
std::optional<std::uint32_t> pressTime(const xcb_generic_event_t* event, int xinputOpcode)
{
    const int type = event->response_type & 0x7F;
    if (type == XCB_BUTTON_PRESS)
        return reinterpret_cast<const xcb_button_press_event_t*>(event)->time;
    if (type != XCB_GE_GENERIC || xinputOpcode < 0)
        return std::nullopt;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    constexpr std::uint16_t kXIButtonPress = 4;
    if (generic->extension != xinputOpcode || generic->event_type != kXIButtonPress)
        return std::nullopt;
    // XIDeviceEvent: the generic header (type, extension, sequence, length, event type), the device, the
    // time.
    std::uint32_t time = 0;
    std::memcpy(&time, reinterpret_cast<const char*>(event) + 12, sizeof time);
    return time;
}

} // namespace

FocusOnRequest::FocusOnRequest(QWidget* window) : m_window(window)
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
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FocusOnRequest::~FocusOnRequest()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FocusOnRequest::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_window.isNull() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (const std::optional<std::uint32_t> time = pressTime(event, m_xinputOpcode)) {
        m_pressSeen = true;
        m_lastPressTime = *time;
        if (m_offered && *time == m_offerTime) {
            m_offered = false; // the click the offer was made for: declined
            m_wait.stop();
        }
        return false;
    }
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_takeFocus ||
        client->window != xcb_window_t(m_window->internalWinId()))
        return false;
    const QWindow* handle = m_window->windowHandle();
    if (handle == nullptr || !(handle->flags() & Qt::WindowDoesNotAcceptFocus))
        return false; // a window that takes the focus on clicks: Qt's own handling
    const std::uint32_t time = client->data.data32[1];
    if (m_pressSeen && time != XCB_CURRENT_TIME && time == m_lastPressTime)
        return true; // its click came first
    m_offered = true;
    m_offerTime = time;
    m_wait.start();
    return true;
}

void FocusOnRequest::takeOffer()
{
    if (!m_offered || m_window.isNull() || !m_window->isVisible())
        return;
    m_offered = false;
    Display* display = x11Display();
    if (display == nullptr)
        return;
    XSetInputFocus(display, Window(m_window->internalWinId()), RevertToParent, Time(m_offerTime));
    XFlush(display);
}

} // namespace vek
