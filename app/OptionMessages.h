#pragma once

#include <cstdint>

// Option messages from the settings page to the main window: value in lParam, each handler answers 1.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned UM_SET_OPACITY = WM_USER + 1;                // 1025, opacity in percent
constexpr unsigned UM_SET_TOPMOST = WM_USER + 2;                // 1026, non-zero: stay on top
constexpr unsigned UM_SET_TRANSPARENT_BACKGROUND = WM_USER + 3; // 1027, non-zero: colour-key mode
constexpr unsigned UM_SET_ALARM_SWITCH = WM_USER + 4;           // 1028, non-zero: alarms on
constexpr unsigned UM_SET_ALARM_KIND = WM_USER + 5;             // 1029, position in the sound list, -1 none
constexpr unsigned UM_SET_MOUSE_OPTION = WM_USER + 6;           // 1030, non-zero: boards take clicks

namespace vek {

// The receiving end of the option messages: the application's main window.
class OptionMessageSink
{
public:
    virtual ~OptionMessageSink() = default;
    // Handles one message synchronously and answers 1.
    virtual long SendOptionMessage(unsigned message, std::int32_t lParam) = 0;
};

} // namespace vek
