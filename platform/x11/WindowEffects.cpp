#include "platform/x11/WindowEffects.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vek {

namespace {

Display* x11Display()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

// The native X window of a top-level widget that already has one, else 0.
Window nativeWindow(QWidget* window)
{
    if (window->windowHandle() == nullptr || !window->testAttribute(Qt::WA_WState_Created))
        return 0;
    return static_cast<Window>(window->winId());
}

// Sets the window's input shape to the region (in device-independent pixels), or back to the whole
// window for an empty region.
void setInputShape(Display* display, Window native, const QRegion& keep, qreal ratio)
{
    if (keep.isEmpty()) {
        XShapeCombineMask(display, native, ShapeInput, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rects;
    for (const QRect& r : keep) {
        // Outward to whole device pixels: a control's edge never loses a row to rounding.
        const int left = int(std::floor(r.x() * ratio));
        const int top = int(std::floor(r.y() * ratio));
        const int right = int(std::ceil((r.x() + r.width()) * ratio));
        const int bottom = int(std::ceil((r.y() + r.height()) * ratio));
        rects.push_back(XRectangle{short(left), short(top), static_cast<unsigned short>(right - left),
                                   static_cast<unsigned short>(bottom - top)});
    }
    XShapeCombineRectangles(display, native, ShapeInput, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            Unsorted);
}

std::string compositorSelection(int screen)
{
    return "_NET_WM_CM_S" + std::to_string(screen);
}

} // namespace

// Tells when the owner of the screen's compositing manager selection changes, that is when a compositor
// starts or stops. The X11 platform of Qt asks the server for these XFixes events itself; this only
// listens to them as they pass.
class WindowEffects::CompositorWatch final : public QAbstractNativeEventFilter
{
public:
    CompositorWatch(Display* display, std::function<void()> changed) : m_changed(std::move(changed))
    {
        int opcode = 0;
        int error = 0;
        if (!XQueryExtension(display, "XFIXES", &opcode, &m_firstEvent, &error))
            m_firstEvent = -1;
        const std::string name = compositorSelection(DefaultScreen(display));
        m_selection = static_cast<std::uint32_t>(XInternAtom(display, name.c_str(), False));
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_firstEvent < 0 || eventType != "xcb_generic_event_t")
            return false;
        const auto* bytes = static_cast<const unsigned char*>(message);
        // XFixesSelectionNotify (the extension's first event): the selection atom is at byte 12.
        if ((bytes[0] & 0x7f) != m_firstEvent)
            return false;
        std::uint32_t selection = 0;
        std::memcpy(&selection, bytes + 12, sizeof selection);
        if (selection == m_selection)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
    int m_firstEvent = -1;
    std::uint32_t m_selection = 0;
};

WindowEffects::WindowEffects() = default;

WindowEffects::~WindowEffects()
{
    if (m_watch && qGuiApp != nullptr)
        qGuiApp->removeNativeEventFilter(m_watch.get());
}

void WindowEffects::setAlpha(QWidget* window, int alpha)
{
    m_alpha = alpha;
    window->setWindowOpacity(alpha / 255.0);
}

bool WindowEffects::isComposited(QWidget* window)
{
    Display* display = x11Display();
    const Window native = nativeWindow(window);
    if (display == nullptr || native == 0)
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, native, &attributes) == 0 || attributes.depth != 32)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
        return true;
    const std::string selection = compositorSelection(XScreenNumberOfScreen(attributes.screen));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

void WindowEffects::setShape(QWidget* window, const QRegion& keep)
{
    const bool inputOnly = !keep.isEmpty() && isComposited(window);
    if (keep == m_shape && inputOnly == m_inputOnly)
        return;
    applyShape(window, keep, inputOnly);
}

void WindowEffects::applyShape(QWidget* window, const QRegion& keep, bool inputOnly)
{
    m_shape = keep;
    m_inputOnly = inputOnly;
    m_shaped = window;
    if (keep.isEmpty() || inputOnly)
        window->clearMask();
    else
        window->setMask(keep);

    applyInputShape(window);
    Display* display = x11Display();
    if (display == nullptr || nativeWindow(window) == 0)
        return;
    if (!m_watch) {
        m_watch = std::make_unique<CompositorWatch>(display, [this] { compositorChanged(); });
        qGuiApp->installNativeEventFilter(m_watch.get());
    }
}

void WindowEffects::setClickThrough(QWidget* window, bool on)
{
    m_clickThrough = on;
    applyInputShape(window);
}

void WindowEffects::applyInputShape(QWidget* window)
{
    Display* display = x11Display();
    const Window native = nativeWindow(window);
    if (display == nullptr || native == 0)
        return;
    if (m_clickThrough) {
        // No rectangle at all: the window takes no pointer event anywhere.
        XShapeCombineRectangles(display, native, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
        // The input shape is set apart only under a compositor; else the bounding shape holds for input too.
        const bool shaped = m_shaped == window && m_inputOnly;
        setInputShape(display, native, shaped ? m_shape : QRegion(), window->devicePixelRatioF());
    }
    XFlush(display);
}

void WindowEffects::compositorChanged()
{
    if (m_shaped.isNull() || m_shape.isEmpty())
        return;
    const bool inputOnly = isComposited(m_shaped);
    if (inputOnly != m_inputOnly)
        applyShape(m_shaped, m_shape, inputOnly);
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
    event.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

} // namespace vek
