#include "core/keys/KeysymTable.h"

#include <cstddef>

namespace vek {

KeysymTable::KeysymTable(int minKeycode, int maxKeycode, const std::uint32_t* keysyms, int keysymsPerKeycode)
{
    if (keysyms == nullptr || keysymsPerKeycode <= 0)
        return;
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        const std::uint32_t* syms =
            keysyms + std::size_t(keycode - minKeycode) * std::size_t(keysymsPerKeycode);
        setKey(keycode, syms[0], keysymsPerKeycode > 1 ? syms[1] : 0);
    }
}

KeysymTable& KeysymTable::setKey(int keycode, std::uint32_t plain, std::uint32_t shifted)
{
    if (keycode >= KeyBinding::kMinKeycode && keycode <= KeyBinding::kMaxKeycode)
        m_keysyms[std::size_t(keycode)] = {plain, shifted};
    return *this;
}

std::uint32_t KeysymTable::keysym(int keycode, int level) const
{
    if (keycode < KeyBinding::kMinKeycode || keycode > KeyBinding::kMaxKeycode || level < 0 || level > 1)
        return 0;
    return m_keysyms[std::size_t(keycode)][std::size_t(level)];
}

} // namespace vek
