#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vek {

// The modifiers of a binding, one bit each. They are matched exactly: a binding without Shift is not
// pressed while Shift is held; only a standard key without modifiers takes any (takesAnyModifiers).
// Lock keys (NumLock, CapsLock, ScrollLock) are no modifiers here and never count.
enum KeyModifier : std::uint8_t
{
    kModCtrl = 0x1,
    kModAlt = 0x2,
    kModShift = 0x4,
    kModSuper = 0x8,
};
constexpr std::uint8_t kModAll = kModCtrl | kModAlt | kModShift | kModSuper;

// The keys the boards answered before keys could be chosen: keypad 1 to 9, keypad minus and Delete of
// the editing block. Each is found by its keysyms on whichever keycode carries them, as it always was:
// NumLock on or off, on any keyboard map, and a key moved to another keycode is followed.
enum class StandardKey : std::uint8_t
{
    None,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadMinus,
    Delete,
};

// The keysyms that mark a standard key (kNoSymbol where it has one only): a keycode that carries
// either on its first or second level is the key. A keypad digit has its NumLock-on and NumLock-off
// names (KP_1 and KP_End); the keypad's decimal key is not Delete.
std::array<std::uint32_t, 2> standardKeysyms(StandardKey key);

// One key and the modifiers held with it. The key is either a physical key, by its X keycode,
// so that a switch of layout does not move it, or one of the standard keys, found by keysym. An
// unbound binding has neither, and no modifiers.
struct KeyBinding
{
    static constexpr int kMinKeycode = 8; // X keycodes run from 8 to 255
    static constexpr int kMaxKeycode = 255;

    std::uint8_t keycode = 0; // 0 unless a physical key
    StandardKey standard = StandardKey::None;
    std::uint8_t modifiers = 0; // KeyModifier bits

    static KeyBinding none() { return {}; }
    // A keycode outside 8 to 255 gives an unbound binding; modifier bits other than kModAll are dropped.
    static KeyBinding physical(int keycode, std::uint8_t modifiers = 0);
    static KeyBinding standardKey(StandardKey key, std::uint8_t modifiers = 0);

    bool isBound() const { return keycode != 0 || standard != StandardKey::None; }
    bool operator==(const KeyBinding&) const = default;
};

// Whether the binding is pressed whatever modifiers are held: a standard key without modifiers, as
// the keys of before always were (keypad 3 with Ctrl, Shift or AltGr held still starts slot 3, and
// Ctrl+Delete still resets). Every other binding is pressed with exactly its modifiers, and one that
// has exactly the modifiers held goes before one that takes any: with Ctrl+Delete bound to another
// action, Delete alone still resets.
bool takesAnyModifiers(const KeyBinding& binding);

// The stored form of a binding: "none" when unbound; otherwise the modifiers, each followed by '+',
// in the order Ctrl, Alt, Shift, Super, then the key: a keycode as '#' and its decimal number, or a
// standard key by name ("Keypad1" ... "Keypad9", "KeypadMinus", "Delete"). "Ctrl+Alt+#12", "Keypad5",
// "Shift+Delete".
std::string keyBindingText(const KeyBinding& binding);

// Reads the stored form. Names match without regard to case, and blanks around the whole and around
// each part are allowed. Anything else gives nothing: an unknown name, a modifier named twice, a
// keycode outside 8 to 255 or of more than three digits, modifiers on "none", an empty text.
std::optional<KeyBinding> parseKeyBinding(std::string_view text);

} // namespace vek
