#include "core/keys/KeyBindingsSection.h"

#include <array>

namespace vek {

std::string keyBindingNoteText(const KeyBindingNote& note)
{
    const std::string name = "'" + actionName(note.action) + "'";
    const std::string other = note.other ? "'" + actionName(*note.other) + "'" : std::string("다른 동작");
    switch (note.kind) {
    case KeyBindingNote::Kind::Unreadable:
        return "키 설정의 " + name + " 값을 읽을 수 없어 기본 키를 씁니다.";
    case KeyBindingNote::Kind::SameAsEarlier:
        return "키 설정의 " + name + " 키가 " + other + " 키와 같아 기본 키를 씁니다.";
    case KeyBindingNote::Kind::DefaultTaken:
        return "키 설정에서 " + name + "의 기본 키를 " + other + "에 쓰고 있어 " + name +
               "에는 키가 없습니다.";
    }
    return {};
}

KeyBindingsRead readKeyBindings(const std::vector<std::pair<std::string, std::string>>& entries,
                                const KeyboardMap* map)
{
    KeyBindingsRead read;
    // The entries taken so far, on a set that starts empty, so that each is checked against the
    // earlier ones only.
    KeyBindings taken;
    for (KeyAction action : kKeyActions)
        taken.unbind(action);
    std::array<bool, kKeyActionCount> seen{};
    std::array<bool, kKeyActionCount> fromFile{};

    for (const auto& [key, value] : entries) {
        const auto action = actionOfStorageKey(key);
        if (!action || seen[actionIndex(*action)])
            continue;
        seen[actionIndex(*action)] = true;
        const auto binding = parseKeyBinding(value);
        if (!binding) {
            read.notes.push_back({*action, KeyBindingNote::Kind::Unreadable, std::nullopt});
            continue;
        }
        if (const auto other = taken.bind(*action, *binding, map)) {
            read.notes.push_back({*action, KeyBindingNote::Kind::SameAsEarlier, other});
            continue;
        }
        fromFile[actionIndex(*action)] = true;
    }

    // No combination is in the set twice from here on: the entries were checked against each other,
    // each default against the entries, and the defaults differ from each other.
    for (KeyAction action : kKeyActions)
        read.bindings.unbind(action);
    for (KeyAction action : kKeyActions) {
        if (fromFile[actionIndex(action)]) {
            read.bindings.bind(action, taken.binding(action), nullptr);
            continue;
        }
        const KeyBinding fallback = defaultBinding(action);
        if (const auto other = taken.conflictFor(action, fallback, map))
            read.notes.push_back({action, KeyBindingNote::Kind::DefaultTaken, other});
        else
            read.bindings.bind(action, fallback, nullptr);
    }
    return read;
}

std::vector<std::pair<std::string, std::optional<std::string>>> keyBindingEntries(const KeyBindings& bindings)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    for (KeyAction action : kKeyActions) {
        std::optional<std::string> value;
        if (!bindings.isDefault(action))
            value = keyBindingText(bindings.binding(action));
        entries.emplace_back(actionStorageKey(action), std::move(value));
    }
    return entries;
}

} // namespace vek
