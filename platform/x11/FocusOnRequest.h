#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace vek {

// Lets a window that does not take the focus on a click (Qt::WindowDoesNotAcceptFocus: its input hint
// is off) still take it when something asks for it on purpose: a task bar, a pager, a second start of
// the program, the window manager's own keys. Such a window follows the "globally active" model of the
// ICCCM: the window manager offers the focus with WM_TAKE_FOCUS and the program decides. An offer made
// for a click is followed by that click's button press, passed on with the offer's very time stamp; an
// offer with no such press within a moment is taken.
class FocusOnRequest : public QAbstractNativeEventFilter
{
public:
    explicit FocusOnRequest(QWidget* window);
    ~FocusOnRequest() override;
    FocusOnRequest(const FocusOnRequest&) = delete;
    FocusOnRequest& operator=(const FocusOnRequest&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void takeOffer();

    QPointer<QWidget> m_window;
    QTimer m_wait; // how long a click's press may come after the offer
    std::uint32_t m_protocols = 0;
    std::uint32_t m_takeFocus = 0;
    std::uint32_t m_offerTime = 0;
    int m_xinputOpcode = -1;
    bool m_offered = false;
    bool m_pressSeen = false;
    std::uint32_t m_lastPressTime = 0;
};

} // namespace vek
