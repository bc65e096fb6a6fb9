#pragma once

#include "core/keys/KeyBinding.h"
#include "core/keys/KeyboardMap.h"

#include <cstdint>
#include <string>

namespace vek {

// How a binding reads for the player, by what the current layout prints on the key: "Ctrl+Alt+1",
// "숫자패드 5", "F7", "Shift+Delete", "없음" when unbound. A physical key shows its plain symbol, or
// the digit when it carries a top-row digit on its shifted level only (the French layout's "1" key
// prints "&" plain); a key with no symbol that can be named shows its keycode ("#135"), and so does
// every physical key when there is no map.
std::string keyLabel(const KeyBinding& binding, const KeyboardMap* map);

// "Ctrl+Alt+" for the modifier bits, in the order Ctrl, Alt, Shift, Super; "" for none.
std::string modifierLabel(std::uint8_t modifiers);

// The name of one keysym as a key's cap reads: "A", "1", "-", "Space", "F7", "숫자패드 5", "Enter";
// "" for a keysym it cannot name.
std::string keysymLabel(std::uint32_t keysym);

// Whether the binding is a plain letter, digit or space (Shift alone still types it): the game gets
// that key too, since the overlay never grabs a key, so it also moves or types there.
bool typesInTheGame(const KeyBinding& binding, const KeyboardMap& map);

// The dialog's line for such a binding.
std::string typingKeyWarning();

} // namespace vek
