#pragma once

#include "platform/x11/XcbWindowFilter.h"

namespace vek {

// Closes a top-level window whose native window was destroyed by another program (a window manager,
// `xdotool windowclose`). Qt keeps such a widget "visible" and its event loop running, so without this
// the program would go on with no window, still hearing the desktop's keys. Closing goes through the
// widget's own close, the same way as the close button.
class WindowDestroyWatch : public XcbWindowFilter
{
public:
    explicit WindowDestroyWatch(QWidget* window) : XcbWindowFilter(window) {}

protected:
    bool xcbEvent(const xcb_generic_event_t& event) override;

private:
    bool m_closing = false;
};

} // namespace vek
