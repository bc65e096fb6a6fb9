#include "core/keys/KeyboardMap.h"

#include "core/keys/Keysyms.h"

namespace vek {

bool carriesKeysym(const KeyboardMap& map, int keycode, std::uint32_t keysym)
{
    return keysym != keysym::kNoSymbol &&
           (map.keysym(keycode, 0) == keysym || map.keysym(keycode, 1) == keysym);
}

std::optional<int> keycodeOf(const KeyboardMap& map, std::uint32_t keysym)
{
    if (keysym == keysym::kNoSymbol)
        return std::nullopt;
    for (int level = 0; level < 2; ++level) {
        for (int keycode = KeyBinding::kMinKeycode; keycode <= KeyBinding::kMaxKeycode; ++keycode) {
            if (map.keysym(keycode, level) == keysym)
                return keycode;
        }
    }
    return std::nullopt;
}

StandardKey standardKeyAt(const KeyboardMap& map, int keycode)
{
    for (int level = 0; level < 2; ++level) {
        const std::uint32_t sym = map.keysym(keycode, level);
        if (sym == keysym::kNoSymbol)
            continue;
        for (int k = int(StandardKey::Keypad1); k <= int(StandardKey::Delete); ++k) {
            const auto syms = standardKeysyms(StandardKey(k));
            if (sym == syms[0] || sym == syms[1])
                return StandardKey(k);
        }
    }
    return StandardKey::None;
}

bool isModifierKey(const KeyboardMap& map, int keycode)
{
    using namespace keysym;
    constexpr std::uint32_t kModifiers[] = {kShiftL,     kShiftR,         kControlL,  kControlR, kCapsLock,
                                            kShiftLock,  kMetaL,          kMetaR,     kAltL,     kAltR,
                                            kSuperL,     kSuperR,         kHyperL,    kHyperR,   kNumLock,
                                            kScrollLock, kIsoLevel3Shift, kModeSwitch};
    for (std::uint32_t sym : kModifiers) {
        if (carriesKeysym(map, keycode, sym))
            return true;
    }
    return false;
}

bool bindingIsOnKeycode(const KeyboardMap& map, const KeyBinding& binding, int keycode)
{
    if (binding.keycode != 0)
        return binding.keycode == keycode;
    return binding.standard != StandardKey::None && standardKeyAt(map, keycode) == binding.standard;
}

} // namespace vek
