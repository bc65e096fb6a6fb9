#pragma once

#include "core/keys/KeyBindings.h"
#include "core/keys/KeyboardMap.h"

#include <cstdint>
#include <string>

namespace vek {

// Whether the desktop's keys are heard, as the settings page tells the player.
enum class KeyListenerState
{
    Listening,
    NotInstalled,
    NoDisplay,      // no X server: a bare Wayland session without XWayland, or no desktop at all
    NoXInput,       // the X server lacks XInput 2.1
    NoResources,    // no thread for the listener
    ConnectionLost, // the X server went away
};

// One line for the settings page: whether the keys are heard and, when not, why and what to do.
// waylandSession is a Wayland desktop, where only keys typed into X11 windows reach the listener.
std::string keyStatusText(KeyListenerState state, bool waylandSession);

// "마지막 키: " and the binding of the action the record's code names, as the key dialog shows it
// ("마지막 키: 숫자패드 5", "마지막 키: Ctrl+Alt+3"); "" for a code that names no action, or an action
// that has no key now, which is never shown.
std::string lastKeyText(std::uint32_t virtualKey, const KeyBindings& bindings, const KeyboardMap* layout);
// The same with the default bindings: "마지막 키: 숫자패드 5" for a board key.
std::string lastKeyText(std::uint32_t virtualKey);

// What still works while the keys are not heard, and what to turn on: the boards' buttons take clicks
// while "마우스 사용" is ticked.
std::string withoutKeysText(bool mouseOn);

// The last-key line before any key was heard.
std::string noLastKeyText();

} // namespace vek
