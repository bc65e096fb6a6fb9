#include "core/keys/KeyBindings.h"

#include "core/keys/Keysyms.h"

namespace vek {

KeyBinding defaultBinding(KeyAction action)
{
    switch (action) {
    case KeyAction::Reset:
        return KeyBinding::standardKey(StandardKey::Delete);
    case KeyAction::MinusTen:
        return KeyBinding::standardKey(StandardKey::KeypadMinus);
    case KeyAction::ShowHide:
    case KeyAction::ClickThrough:
        return KeyBinding::none();
    default:
        return KeyBinding::standardKey(StandardKey(int(StandardKey::Keypad1) + int(actionIndex(action))));
    }
}

KeyBindings::KeyBindings()
{
    for (KeyAction action : kKeyActions)
        m_bindings[actionIndex(action)] = defaultBinding(action);
}

std::optional<KeyAction> KeyBindings::bind(KeyAction action, const KeyBinding& binding,
                                           const KeyboardMap* map)
{
    if (const auto other = conflictFor(action, binding, map))
        return other;
    m_bindings[actionIndex(action)] = binding;
    return std::nullopt;
}

std::optional<KeyAction> KeyBindings::conflictFor(KeyAction action, const KeyBinding& binding,
                                                  const KeyboardMap* map) const
{
    for (KeyAction other : kKeyActions) {
        if (other != action && sameCombination(binding, this->binding(other), map))
            return other;
    }
    return std::nullopt;
}

bool KeyBindings::isDefault(KeyAction action) const
{
    return binding(action) == defaultBinding(action);
}

bool sameCombination(const KeyBinding& a, const KeyBinding& b, const KeyboardMap* map)
{
    if (!a.isBound() || !b.isBound() || a.modifiers != b.modifiers)
        return false;
    if (a == b)
        return true;
    if (map == nullptr)
        return false;
    if (a.keycode != 0 && b.keycode == 0)
        return bindingIsOnKeycode(*map, b, a.keycode);
    if (b.keycode != 0 && a.keycode == 0)
        return bindingIsOnKeycode(*map, a, b.keycode);
    return false;
}

KeyBinding capturedBinding(int keycode, std::uint8_t modifiers, const KeyboardMap& map)
{
    const StandardKey standard = standardKeyAt(map, keycode);
    if (standard != StandardKey::None)
        return KeyBinding::standardKey(standard, modifiers);
    return KeyBinding::physical(keycode, modifiers);
}

std::string conflictText(KeyAction other)
{
    return "이미 '" + actionName(other) + "'에 쓰는 키입니다.";
}

std::string presetName(KeyPreset preset)
{
    return preset == KeyPreset::Keypad ? "숫자패드" : "숫자패드 없음";
}

KeyBindings presetBindings(KeyPreset preset, const KeyboardMap& map)
{
    KeyBindings bindings;
    if (preset == KeyPreset::Keypad)
        return bindings;
    for (KeyAction action : kKeyActions)
        bindings.unbind(action);
    const auto bindSymbol = [&](KeyAction action, std::uint32_t keysym) {
        if (const auto keycode = keycodeOf(map, keysym))
            bindings.bind(action, KeyBinding::physical(*keycode, kModCtrl | kModAlt), &map);
    };
    for (int digit = 1; digit <= 9; ++digit)
        bindSymbol(slotAction(digit), keysym::kDigit0 + std::uint32_t(digit));
    bindSymbol(KeyAction::Reset, keysym::kDigit0);
    bindSymbol(KeyAction::MinusTen, keysym::kMinus);
    return bindings;
}

bool presetSets(KeyAction action)
{
    return action != KeyAction::ShowHide && action != KeyAction::ClickThrough;
}

PresetApplied applyPreset(const KeyBindings& current, KeyPreset preset, const KeyboardMap& map)
{
    PresetApplied applied{presetBindings(preset, map), {}};
    for (KeyAction action : kKeyActions) {
        if (presetSets(action))
            continue;
        if (const auto by = applied.bindings.bind(action, current.binding(action), &map))
            applied.displaced.push_back({action, *by});
    }
    return applied;
}

std::string displacedText(const PresetDisplaced& displaced)
{
    const std::string name = "'" + actionName(displaced.action) + "'";
    return "'" + actionName(displaced.by) + "'에 " + name + "의 키를 써서 " + name + "에는 키가 없습니다.";
}

std::vector<ListenerBinding> listenerBindings(const KeyBindings& bindings)
{
    std::vector<ListenerBinding> out;
    for (KeyAction action : kKeyActions) {
        const KeyBinding& b = bindings.binding(action);
        if (!b.isBound())
            continue;
        ListenerBinding l;
        l.virtualKey = actionVirtualKey(action);
        l.keycode = b.keycode;
        if (b.keycode == 0)
            l.keysyms = standardKeysyms(b.standard);
        l.modifiers = b.modifiers;
        l.anyModifiers = takesAnyModifiers(b);
        out.push_back(l);
    }
    return out;
}

} // namespace vek
