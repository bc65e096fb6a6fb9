#pragma once

#include "core/keys/KeyBinding.h"

#include <cstdint>
#include <optional>

namespace vek {

// The keyboard's current layout as the key model reads it: which keysym each physical key carries.
// The platform supplies it (from the X server's keyboard mapping); tests supply a fake.
//
// Only the first group's first two levels count, the plain and the shifted symbol: they hold both
// NumLock forms of a keypad key and what the key's cap shows, while third levels and other groups
// are where layouts put extra layers on letter keys.
class KeyboardMap
{
public:
    virtual ~KeyboardMap() = default;
    // The keysym at level 0 (plain) or 1 (shifted) of the keycode; keysym::kNoSymbol when none.
    virtual std::uint32_t keysym(int keycode, int level) const = 0;
};

// Whether the keycode carries the keysym on either level.
bool carriesKeysym(const KeyboardMap& map, int keycode, std::uint32_t keysym);

// The keycode that carries the keysym: the first with it as its plain symbol, else the first with it
// as its shifted one; nothing when no key has it.
std::optional<int> keycodeOf(const KeyboardMap& map, std::uint32_t keysym);

// The standard key the keycode is, by the first standard keysym on its two levels; None for any other.
StandardKey standardKeyAt(const KeyboardMap& map, int keycode);

// Whether the keycode is a modifier or lock key (Shift, Ctrl, Alt, Meta, Super, Hyper, AltGr,
// CapsLock, NumLock, ScrollLock): such a key alone is no binding, the dialog waits for the key
// pressed with it.
bool isModifierKey(const KeyboardMap& map, int keycode);

// Whether the binding's key is the keycode: the same keycode, or a standard key the keycode carries.
bool bindingIsOnKeycode(const KeyboardMap& map, const KeyBinding& binding, int keycode);

} // namespace vek
