#pragma once

#include "core/keys/KeyboardMap.h"

#include <array>
#include <cstdint>

namespace vek {

// A keyboard map held as a table: the platform fills it from the X server's keyboard mapping, a
// test key by key.
class KeysymTable : public KeyboardMap
{
public:
    KeysymTable() = default;
    // The core keyboard mapping as the X server hands it out: keysymsPerKeycode keysyms for each
    // keycode from minKeycode to maxKeycode, the first group's plain and shifted symbols first.
    // Keycodes outside 8 to 255 are left out.
    KeysymTable(int minKeycode, int maxKeycode, const std::uint32_t* keysyms, int keysymsPerKeycode);

    // Sets one key's plain and shifted symbols.
    KeysymTable& setKey(int keycode, std::uint32_t plain, std::uint32_t shifted = 0);

    std::uint32_t keysym(int keycode, int level) const override;

private:
    std::array<std::array<std::uint32_t, 2>, 256> m_keysyms{};
};

} // namespace vek
