#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vornax {

// One key the listener passes on: any of its keysyms marks the physical key, which the record names
// by a virtual-key code of boards/engine/HookKeyRecord.h.
struct KeyBinding
{
    unsigned long keysym;
    std::uint32_t virtualKey;
};

// Keypad digits under both their NumLock-on and NumLock-off names, keypad minus, and Delete of the
// editing block. The keypad's decimal key is not Delete: with NumLock on it is the decimal point,
// and a stray press next to keypad 3 would reset a whole board.
extern const std::array<KeyBinding, 20> kKeyBindings;

// Physical keys (X keycodes) of the bound keys, rebuilt whenever the keyboard mapping changes.
// Every keycode not in the map gives 0: that key is dropped.
class KeyMap
{
public:
    static constexpr int kKeycodeCount = 256;

    // Takes the core keyboard mapping as the X server hands it out: keysymsPerKeycode keysyms for
    // each keycode from minKeycode to maxKeycode. Only the first two keysyms count, the first group's
    // plain and shifted levels: they hold both NumLock forms of a keypad key (KP_End and KP_1), while
    // third levels and other groups are where layouts put numeric or navigation layers on letter
    // keys, and a letter must never start a slot. A keycode takes the first bound keysym of the two.
    void rebuild(int minKeycode, int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode);

    std::uint32_t virtualKey(int keycode) const;

private:
    std::array<std::uint32_t, kKeycodeCount> m_virtualKeys{};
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
    bool press(std::uint32_t virtualKey, std::uint32_t timeMs, bool repeat);
    void release(std::uint32_t virtualKey);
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
