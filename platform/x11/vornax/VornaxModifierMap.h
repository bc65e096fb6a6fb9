#pragma once

#include <array>
#include <cstdint>

namespace vornax {

// Which of the binding modifiers a state of the X server holds. The state's eight modifier bits are
// Shift, Lock, Control and Mod1 to Mod5; which of Mod1 to Mod5 is Alt or Super, and which is NumLock
// or ScrollLock, depends on the keyboard's modifier mapping.
class ModifierMap
{
public:
    // The usual mapping until rebuild(): Mod1 Alt, Mod2 NumLock, Mod4 Super, Mod5 AltGr.
    ModifierMap();

    // Takes the modifier mapping as the X server hands it out (keycodesPerModifier keycodes for each
    // of the eight modifiers, 0 for none) and the keyboard mapping as rebuild() of KeyMap does. A
    // modifier whose keys carry a lock keysym (NumLock, ScrollLock, CapsLock, ShiftLock) is ignored,
    // else one with Alt or Meta is Alt, else one with Super or Hyper is Super; any other modifier a key
    // sets (AltGr, Mode_switch, Level 5) is foreign. Shift, Lock and Control keep their meaning.
    void rebuild(const std::uint8_t* modifierKeycodes, int keycodesPerModifier, int minKeycode,
                 int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode);

    // The VORNAX_MOD_* bits held in the X modifier mask; -1 when a foreign modifier is held, with which
    // no binding is pressed (AltGr+1 is not 1).
    int held(unsigned xModifiers) const;

private:
    static constexpr int kIgnored = 0;
    static constexpr int kForeign = -1;
    std::array<int, 8> m_meaning{};
};

} // namespace vornax
