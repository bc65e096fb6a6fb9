#include "core/keys/KeyBinding.h"

#include "core/keys/AsciiCase.h"
#include "core/keys/Keysyms.h"

namespace vek {

namespace {

struct ModifierName
{
    std::uint8_t bit;
    const char* name;
};

// In the order they are written.
constexpr ModifierName kModifierNames[] = {
    {kModCtrl, "Ctrl"},
    {kModAlt, "Alt"},
    {kModShift, "Shift"},
    {kModSuper, "Super"},
};

constexpr const char* kStandardNames[] = {
    "",        "Keypad1", "Keypad2", "Keypad3", "Keypad4",     "Keypad5",
    "Keypad6", "Keypad7", "Keypad8", "Keypad9", "KeypadMinus", "Delete",
};

constexpr std::string_view kNone = "none";

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<KeyBinding> parseKey(std::string_view key, std::uint8_t modifiers)
{
    if (key.size() >= 2 && key.size() <= 4 && key.front() == '#') {
        int keycode = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            keycode = keycode * 10 + (c - '0');
        }
        if (keycode < KeyBinding::kMinKeycode || keycode > KeyBinding::kMaxKeycode)
            return std::nullopt;
        return KeyBinding::physical(keycode, modifiers);
    }
    for (std::size_t i = 1; i < std::size(kStandardNames); ++i) {
        if (equalsIgnoringAsciiCase(key, kStandardNames[i]))
            return KeyBinding::standardKey(static_cast<StandardKey>(i), modifiers);
    }
    return std::nullopt;
}

} // namespace

std::array<std::uint32_t, 2> standardKeysyms(StandardKey key)
{
    using namespace keysym;
    // NumLock-off names of keypad 1 to 9.
    constexpr std::uint32_t kNavigation[] = {kKpEnd,   kKpDown, kKpNext, kKpLeft, kKpBegin,
                                             kKpRight, kKpHome, kKpUp,   kKpPrior};
    switch (key) {
    case StandardKey::None:
        return {kNoSymbol, kNoSymbol};
    case StandardKey::KeypadMinus:
        return {kKpSubtract, kNoSymbol};
    case StandardKey::Delete:
        return {keysym::kDelete, kNoSymbol};
    default: {
        const int digit = int(key) - int(StandardKey::Keypad1) + 1;
        return {kKp0 + std::uint32_t(digit), kNavigation[digit - 1]};
    }
    }
}

KeyBinding KeyBinding::physical(int keycode, std::uint8_t modifiers)
{
    if (keycode < kMinKeycode || keycode > kMaxKeycode)
        return none();
    KeyBinding b;
    b.keycode = std::uint8_t(keycode);
    b.modifiers = modifiers & kModAll;
    return b;
}

KeyBinding KeyBinding::standardKey(StandardKey key, std::uint8_t modifiers)
{
    if (key == StandardKey::None)
        return none();
    KeyBinding b;
    b.standard = key;
    b.modifiers = modifiers & kModAll;
    return b;
}

bool takesAnyModifiers(const KeyBinding& binding)
{
    return binding.standard != StandardKey::None && binding.modifiers == 0;
}

std::string keyBindingText(const KeyBinding& binding)
{
    if (!binding.isBound())
        return std::string(kNone);
    std::string text;
    for (const ModifierName& m : kModifierNames) {
        if (binding.modifiers & m.bit)
            text.append(m.name).push_back('+');
    }
    if (binding.keycode != 0)
        text.append("#").append(std::to_string(binding.keycode));
    else
        text.append(kStandardNames[std::size_t(binding.standard)]);
    return text;
}

std::optional<KeyBinding> parseKeyBinding(std::string_view text)
{
    text = trimmed(text);
    if (equalsIgnoringAsciiCase(text, kNone))
        return KeyBinding::none();
    std::uint8_t modifiers = 0;
    for (;;) {
        const std::size_t plus = text.find('+');
        const std::string_view part = trimmed(text.substr(0, plus));
        if (plus == std::string_view::npos)
            return parseKey(part, modifiers);
        std::uint8_t bit = 0;
        for (const ModifierName& m : kModifierNames) {
            if (equalsIgnoringAsciiCase(part, m.name))
                bit = m.bit;
        }
        if (bit == 0 || (modifiers & bit) != 0)
            return std::nullopt;
        modifiers |= bit;
        text.remove_prefix(plus + 1);
    }
}

} // namespace vek
