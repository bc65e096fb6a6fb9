#include "platform/x11/WindowDestroyWatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <xcb/xproto.h>

namespace vek {

WindowDestroyWatch::WindowDestroyWatch(QWidget* window) : m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyWatch::~WindowDestroyWatch()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_closing || m_window.isNull() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // Only a destruction Qt did not ask for: while the widget still counts as shown.
    if (destroyed->window != xcb_window_t(m_window->internalWinId()) || !m_window->isVisible())
        return false;
    m_closing = true;
    // Not from inside the event's own dispatch: the close runs once the event is handled.
    QMetaObject::invokeMethod(
        m_window.data(),
        [window = m_window] {
            if (!window.isNull())
                window->close();
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace vek
