#include "platform/x11/XcbWindowFilter.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vek {

XcbWindowFilter::XcbWindowFilter(QWidget* window) : m_window(window)
{
    if (x11Display() != nullptr)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbWindowFilter::~XcbWindowFilter()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XcbWindowFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_window.isNull() || eventType != "xcb_generic_event_t")
        return false;
    return xcbEvent(*static_cast<const xcb_generic_event_t*>(message));
}

_XDisplay* XcbWindowFilter::x11Display()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

} // namespace vek
