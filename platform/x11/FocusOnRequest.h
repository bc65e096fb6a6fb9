#pragma once

#include "platform/x11/XcbWindowFilter.h"

#include <QTimer>
#include <cstdint>
#include <optional>

namespace vek {

// Lets a window that does not take the focus on a click (Qt::WindowDoesNotAcceptFocus: its input hint
// is off) still take it when something asks for it on purpose: a task bar, a pager, a second start of
// the program, the window manager's own keys. Such a window follows the "globally active" model of the
// ICCCM: the window manager offers the focus with WM_TAKE_FOCUS and the program decides. An offer made
// for a click is followed by that click's button press, passed on with the offer's very time stamp; an
// offer with no such press within a moment is taken.
class FocusOnRequest : public XcbWindowFilter
{
public:
    explicit FocusOnRequest(QWidget* window);

protected:
    bool xcbEvent(const xcb_generic_event_t& event) override;

private:
    // The time of a pointer button press, in either form Qt may get it: the core event, or XInput 2's
    // XI_ButtonPress, which Qt asks for where the server has it. None for any other event.
    std::optional<std::uint32_t> pressTime(const xcb_generic_event_t& event) const;
    void takeOffer();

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
