#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <xcb/xproto.h>

struct _XDisplay; // Xlib's Display, whose header is kept out of Qt code

namespace vek {

// What a filter of one top-level window's X events needs: it installs itself on the application
// where Qt runs on xcb (elsewhere there are no such events), removes itself when it goes, keeps the
// window in a guarded pointer, and hands each xcb event to xcbEvent() while the window is there.
// UI thread only, as Qt calls native event filters.
class XcbWindowFilter : public QAbstractNativeEventFilter
{
public:
    ~XcbWindowFilter() override;
    XcbWindowFilter(const XcbWindowFilter&) = delete;
    XcbWindowFilter& operator=(const XcbWindowFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) final;

protected:
    explicit XcbWindowFilter(QWidget* window);

    // Every xcb event while the window is there; true keeps it from Qt.
    virtual bool xcbEvent(const xcb_generic_event_t& event) = 0;

    // The window, null once it is gone; and its native window.
    QWidget* window() const { return m_window.data(); }
    xcb_window_t windowId() const { return xcb_window_t(m_window->internalWinId()); }

    // The event's type, without the bit that marks an event sent by another client.
    static int typeOf(const xcb_generic_event_t& event) { return event.response_type & 0x7F; }
    // The event as the structure of its type.
    template <typename Event> static const Event& as(const xcb_generic_event_t& event)
    {
        return reinterpret_cast<const Event&>(event);
    }

    // Qt's Xlib connection; null where Qt does not run on X11.
    static _XDisplay* x11Display();

private:
    QPointer<QWidget> m_window;
};

} // namespace vek
