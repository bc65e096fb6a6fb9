#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

namespace vek {

// Closes a top-level window whose native window was destroyed by another program (a window manager,
// `xdotool windowclose`). Qt keeps such a widget "visible" and its event loop running, so without this
// the program would go on with no window, still hearing the desktop's keys. Closing goes through the
// widget's own close, the same way as the close button.
class WindowDestroyWatch : public QAbstractNativeEventFilter
{
public:
    explicit WindowDestroyWatch(QWidget* window);
    ~WindowDestroyWatch() override;
    WindowDestroyWatch(const WindowDestroyWatch&) = delete;
    WindowDestroyWatch& operator=(const WindowDestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    bool m_closing = false;
};

} // namespace vek
