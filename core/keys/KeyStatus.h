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
// waylandSession is a Wayland desktop, where only keys typed into X11 windows reach the listener. While
// they are heard the line names the slot keys as slotKeysName has them ("숫자패드" for the defaults).
std::string keyStatusText(KeyListenerState state, bool waylandSession,
                          const std::string& slotKeys = "숫자패드");

// The slot keys, 1번 키 to 9번 키, as the key line names them: "숫자패드" while they are the keypad's;
// "Ctrl+Alt+1~9" while they differ only in a last digit running 1 to 9; else the bound ones one by one
// ("F1, F2, 숫자패드 3"); "" when none has a key.
std::string slotKeysName(const KeyBindings& bindings, const KeyboardMap* layout);

// What a slot's button shows in place of its first line ("[3 Key]") while the slot's key is not its
// default: the key as the dialog names it, in brackets ("[Ctrl+Alt+3]", "[키 없음]"); "" while it is.
std::string slotKeyLine(KeyAction slot, const KeyBindings& bindings, const KeyboardMap* layout);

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
