#include "platform/x11/vornax/VornaxModifierMap.h"

#include "platform/x11/vornax/Vornax.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstddef>

namespace vornax {

namespace {

// The X modifier bits: Shift, Lock, Control, then Mod1 to Mod5.
constexpr int kShiftIndex = 0;
constexpr int kLockIndex = 1;
constexpr int kControlIndex = 2;
constexpr int kModifierCount = 8;

bool isLockKeysym(unsigned long s)
{
    return s == XK_Num_Lock || s == XK_Scroll_Lock || s == XK_Caps_Lock || s == XK_Shift_Lock;
}

bool isAltKeysym(unsigned long s)
{
    return s == XK_Alt_L || s == XK_Alt_R || s == XK_Meta_L || s == XK_Meta_R;
}

bool isSuperKeysym(unsigned long s)
{
    return s == XK_Super_L || s == XK_Super_R || s == XK_Hyper_L || s == XK_Hyper_R;
}

} // namespace

ModifierMap::ModifierMap()
{
    m_meaning = {VORNAX_MOD_SHIFT, kIgnored, VORNAX_MOD_CTRL,  VORNAX_MOD_ALT,
                 kIgnored,         kIgnored, VORNAX_MOD_SUPER, kForeign};
}

void ModifierMap::rebuild(const std::uint8_t* modifierKeycodes, int keycodesPerModifier, int minKeycode,
                          int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode)
{
    *this = ModifierMap();
    if (modifierKeycodes == nullptr || keycodesPerModifier <= 0)
        return;
    for (int mod = kControlIndex + 1; mod < kModifierCount; ++mod) {
        bool anyKey = false;
        bool lock = false;
        bool alt = false;
        bool super = false;
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const int keycode = modifierKeycodes[std::size_t(mod * keycodesPerModifier + i)];
            if (keycode == 0)
                continue;
            anyKey = true;
            if (keysyms == nullptr || keysymsPerKeycode <= 0 || keycode < minKeycode || keycode > maxKeycode)
                continue;
            const unsigned long* syms =
                keysyms + std::size_t(keycode - minKeycode) * std::size_t(keysymsPerKeycode);
            for (int level = 0; level < std::min(keysymsPerKeycode, 2); ++level) {
                lock = lock || isLockKeysym(syms[level]);
                alt = alt || isAltKeysym(syms[level]);
                super = super || isSuperKeysym(syms[level]);
            }
        }
        if (!anyKey || lock)
            m_meaning[std::size_t(mod)] = kIgnored;
        else if (alt)
            m_meaning[std::size_t(mod)] = VORNAX_MOD_ALT;
        else if (super)
            m_meaning[std::size_t(mod)] = VORNAX_MOD_SUPER;
        else
            m_meaning[std::size_t(mod)] = kForeign;
    }
    m_meaning[kShiftIndex] = VORNAX_MOD_SHIFT;
    m_meaning[kLockIndex] = kIgnored;
    m_meaning[kControlIndex] = VORNAX_MOD_CTRL;
}

int ModifierMap::held(unsigned xModifiers) const
{
    int ours = 0;
    for (int mod = 0; mod < kModifierCount; ++mod) {
        if ((xModifiers & (1u << mod)) == 0)
            continue;
        if (m_meaning[std::size_t(mod)] == kForeign)
            return -1;
        ours |= m_meaning[std::size_t(mod)];
    }
    return ours;
}

} // namespace vornax
