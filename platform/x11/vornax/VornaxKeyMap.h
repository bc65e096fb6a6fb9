#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornax {

// One key of the default bindings: any of its keysyms marks the physical key, which the record names
// by a virtual-key code of boards/engine/HookKeyRecord.h.
struct KeyBinding
{
    unsigned long keysym;
    std::uint32_t virtualKey;
};

// The default bindings: keypad digits under both their NumLock-on and NumLock-off names, keypad
// minus, and Delete of the editing block, pressed with any modifiers (keypad 3 with Ctrl or AltGr held
// is still keypad 3, Ctrl+Delete still resets). The keypad's decimal key is not Delete: with NumLock
// on it is the decimal point, and a stray press next to keypad 3 would reset a whole board.
extern const std::array<KeyBinding, 20> kKeyBindings;

// One bound combination, as VornaxSetBindings hands it in: the record's code for the action, the
// physical key (a keycode, or when that is 0, the keycode that carries either keysym) and the exact
// modifiers (VORNAX_MOD_* bits), or VORNAX_MOD_ANY for a key pressed with whatever is held.
struct Binding
{
    std::uint32_t virtualKey = 0;
    int keycode = 0;
    std::array<unsigned long, 2> keysyms{};
    unsigned modifiers = 0;
};

// The default bindings in that form.
std::vector<Binding> defaultBindings();

// Physical keys (X keycodes) of the bound combinations, rebuilt whenever the keyboard mapping or the
// bindings change. A keycode no binding names is not bound: that key is dropped.
class KeyMap
{
public:
    static constexpr int kKeycodeCount = 256;
    static constexpr unsigned kModifierSets = 16; // every set of the four modifier bits
    // The modifiers of match() when one that is none of the four is held (AltGr).
    static constexpr int kForeignModifier = -1;

    KeyMap();

    // Takes the core keyboard mapping as the X server hands it out: keysymsPerKeycode keysyms for
    // each keycode from minKeycode to maxKeycode. Only the first two keysyms count, the first group's
    // plain and shifted levels: they hold both NumLock forms of a keypad key (KP_End and KP_1), while
    // third levels and other groups are where layouts put numeric or navigation layers on letter
    // keys, and a letter must never start a slot. A keycode takes the first bound keysym of the two.
    void rebuild(int minKeycode, int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode);

    // Replaces the bindings (the defaults until then); rebuild() applies them. Of two bindings with
    // one combination the first counts, and a keycode given outright before a keysym.
    void setBindings(std::vector<Binding> bindings);

    // The virtual key of the keycode pressed without modifiers; 0 when that is not bound.
    std::uint32_t virtualKey(int keycode) const { return match(keycode, 0); }
    // The virtual key of the keycode pressed with these modifiers (VORNAX_MOD_* bits, or
    // kForeignModifier): the binding with exactly them, else one that takes any modifiers; 0 when
    // neither is there.
    std::uint32_t match(int keycode, int modifiers) const;
    // Whether any binding is on the keycode, with whatever modifiers.
    bool isBound(int keycode) const;

private:
    // Per keycode, the virtual key for each exact set of modifiers, then the one for any modifiers.
    static constexpr unsigned kAnyModifiers = kModifierSets;

    std::vector<Binding> m_bindings;
    std::array<std::array<std::uint32_t, kModifierSets + 1>, kKeycodeCount> m_virtualKeys{};
    std::array<bool, kKeycodeCount> m_bound{};
};

// Which bound keys are down, so that a held key counts as one press. The down state heals itself: a
// release that never arrives (lost during a grab, a keyboard unplugged, focus moving mid-press) must
// not swallow the next real press of that key. A key counts as released once nothing was heard of it
// for kStaleMilliseconds, far longer than any auto-repeat gap (the first repeat comes 0.5 to 0.7 s
// after the press, later ones every 25 to 40 ms), or when the keyboard device changes.
class KeyDownTracker
{
public:
    static constexpr std::uint32_t kStaleMilliseconds = 1500;

    // A press of the key at the given time (the server's millisecond clock, which wraps). True when it
    // is a new press to pass on; false for an auto-repeat or a second press of a key still down.
    // Keys are numbers below 256 (the listener's keycodes).
    bool press(std::uint32_t key, std::uint32_t timeMs, bool repeat);
    void release(std::uint32_t key);
    // Every key counts as up: another keyboard took over.
    void reset();

private:
    struct Down
    {
        bool down = false;
        std::uint32_t lastHeardMs = 0;
    };
    std::array<Down, 256> m_keys{};
};

} // namespace vornax
