#include "platform/x11/WindowDestroyWatch.h"

#include <QMetaObject>

namespace vek {

bool WindowDestroyWatch::xcbEvent(const xcb_generic_event_t& event)
{
    if (m_closing || typeOf(event) != XCB_DESTROY_NOTIFY)
        return false;
    // Only a destruction Qt did not ask for: while the widget still counts as shown.
    if (as<xcb_destroy_notify_event_t>(event).window != windowId() || !window()->isVisible())
        return false;
    m_closing = true;
    // Not from inside the event's own dispatch: the close runs once the event is handled.
    QMetaObject::invokeMethod(
        window(),
        [window = QPointer<QWidget>(window())] {
            if (!window.isNull())
                window->close();
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace vek
