#include "app/WindowEffects.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

namespace vek {

namespace {

Display* x11Display()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

}  // namespace

void WindowEffects::setAlpha(QWidget* window, int alpha)
{
    m_alpha = alpha;
    window->setWindowOpacity(alpha / 255.0);
}

void WindowEffects::setShape(QWidget* window, const QRegion& keep)
{
    if (keep == m_shape)
        return;
    m_shape = keep;
    if (keep.isEmpty())
        window->clearMask();
    else
        window->setMask(keep);
}

void WindowEffects::setStaysOnTop(QWidget* window, bool on)
{
    m_staysOnTop = on;
    if (window->isVisible() && window->windowHandle() != nullptr) {
        // Mapped: ask the window manager, as changing Qt's window flags now would re-create the window.
        sendAboveState(window, on);
        return;
    }
    // Not mapped yet: the state goes into the window's properties when it is mapped.
    if (window->windowHandle() != nullptr)
        window->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void WindowEffects::windowShown(QWidget* window)
{
    if (m_staysOnTop)
        sendAboveState(window, true);
}

void WindowEffects::sendAboveState(QWidget* window, bool on)
{
    Display* display = x11Display();
    if (display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

}  // namespace vek
