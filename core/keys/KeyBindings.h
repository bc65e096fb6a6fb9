#pragma once

#include "core/keys/KeyAction.h"
#include "core/keys/KeyBinding.h"
#include "core/keys/KeyboardMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// The binding of each action. No two actions share a combination: bind() refuses one that another
// action has.
//
// A plain value, made and read on one thread; the listener gets a copy in its own form
// (listenerBindings).
class KeyBindings
{
public:
    // The defaults: the keys of before, keypad 1 to 9, Delete for "리셋" and keypad minus for
    // "- 10 초", without modifiers; the two toggles unbound.
    KeyBindings();

    const KeyBinding& binding(KeyAction action) const { return m_bindings[actionIndex(action)]; }

    // Binds the action to the combination unless another action has it: then nothing changes and that
    // action is returned. An unbound binding always goes in. The map tells a standard key from the
    // physical key that carries it; without one, only equal bindings count as the same.
    std::optional<KeyAction> bind(KeyAction action, const KeyBinding& binding, const KeyboardMap* map);
    void unbind(KeyAction action) { m_bindings[actionIndex(action)] = KeyBinding::none(); }

    // The action other than the given one that has the combination, if any.
    std::optional<KeyAction> conflictFor(KeyAction action, const KeyBinding& binding,
                                         const KeyboardMap* map) const;

    bool isDefault(KeyAction action) const;

    bool operator==(const KeyBindings&) const = default;

private:
    std::array<KeyBinding, kKeyActionCount> m_bindings;
};

// The action's binding in the defaults.
KeyBinding defaultBinding(KeyAction action);

// Whether two bindings are pressed by the same keys: both bound, with the same modifiers, on the same
// key. A standard key and a keycode are the same key when the map says the keycode carries it.
bool sameCombination(const KeyBinding& a, const KeyBinding& b, const KeyboardMap* map);

// The binding of a key pressed in the dialog: a standard key when the keycode carries one (so that
// keypad 3 pressed for "3번 키" is its default again, and it keeps working as the defaults do),
// otherwise the keycode. Modifier bits other than kModAll are dropped.
KeyBinding capturedBinding(int keycode, std::uint8_t modifiers, const KeyboardMap& map);

// The dialog's line when a combination is refused: "이미 '리셋'에 쓰는 키입니다."
std::string conflictText(KeyAction other);

// The two sets offered as push buttons.
enum class KeyPreset
{
    Keypad,   // "숫자패드": the defaults
    NoKeypad, // "숫자패드 없음": Ctrl+Alt with the top row, for keyboards without a keypad
};

std::string presetName(KeyPreset preset);

// The preset resolved through the current layout. "숫자패드 없음" binds Ctrl+Alt+1 ... Ctrl+Alt+9 to
// the slot keys, Ctrl+Alt+0 to "리셋" and Ctrl+Alt+minus to "- 10 초", each on the key that carries
// that symbol (keycodeOf); the toggles are unbound. An action whose symbol no key carries, or whose
// key an earlier action already took (the French layout has "-" and "6" on one key), stays unbound.
KeyBindings presetBindings(KeyPreset preset, const KeyboardMap& map);

// Whether a preset sets the action: the slot keys, "리셋" and "- 10 초". The toggles are the player's own.
bool presetSets(KeyAction action);

// An action that kept its own key through a preset until the preset gave that key to another one.
struct PresetDisplaced
{
    KeyAction action;
    KeyAction by;

    bool operator==(const PresetDisplaced&) const = default;
};

struct PresetApplied
{
    KeyBindings bindings;
    std::vector<PresetDisplaced> displaced;
};

// The preset over the player's bindings: the actions it sets get its keys (or none, as presetBindings
// has them), every other action keeps its key, unless the preset gives that very combination to one of
// its actions; then that action is left without a key and listed.
PresetApplied applyPreset(const KeyBindings& current, KeyPreset preset, const KeyboardMap& map);

// The dialog's line for an action a preset left without a key: "'1번 키'에 '보이기/숨기기'의 키를 써서
// '보이기/숨기기'에는 키가 없습니다."
std::string displacedText(const PresetDisplaced& displaced);

// One binding as the key listener takes it: the record's code for the action, the key (a keycode, or
// when that is 0, whichever keycode carries one of the keysyms on its first two levels) and the exact
// modifiers, unless it takes any (takesAnyModifiers).
struct ListenerBinding
{
    std::uint32_t virtualKey = 0;
    std::uint8_t keycode = 0;
    std::array<std::uint32_t, 2> keysyms{};
    std::uint8_t modifiers = 0;
    bool anyModifiers = false;
};

// The bound actions in action order.
std::vector<ListenerBinding> listenerBindings(const KeyBindings& bindings);

} // namespace vek
