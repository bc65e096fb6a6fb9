#pragma once

#include "core/keys/KeyAction.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeyboardMap.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The bindings in the settings file: a section of their own, [KEYS], holding only the actions whose
// binding differs from the default, one line each in the stored form of core/keys/KeyBinding.h:
//
//   [KEYS]
//   Slot3=Ctrl+Alt+#12
//   ShowHide=Ctrl+Alt+#23
//   Reset=none
//
// A file without the section means the defaults, and a player who never changes a key never gets one.
// It is read and written as (key, value) text pairs, so it does not depend on the INI class.
namespace vek {

constexpr const char* kKeyBindingsSection = "KEYS";

// Why an action did not get what the file says.
struct KeyBindingNote
{
    enum class Kind
    {
        Unreadable,    // its value is not a binding: the action keeps its default
        SameAsEarlier, // an earlier entry (other) has the combination: the action keeps its default
        DefaultTaken,  // its default is what an entry gave another action (other): it is left unbound
    };
    KeyAction action;
    Kind kind;
    std::optional<KeyAction> other;

    bool operator==(const KeyBindingNote&) const = default;
};

// One sentence for the settings page's status line, naming the action (and the other one).
std::string keyBindingNoteText(const KeyBindingNote& note);

struct KeyBindingsRead
{
    KeyBindings bindings;
    std::vector<KeyBindingNote> notes;
};

// Reads the section's (key, value) pairs, in the order the file has them. Keys match the actions'
// storage keys without regard to case; an unknown key (an action of a later version) is passed over,
// and of two entries for one action the first counts. Actions without an entry keep their defaults.
// An entry that cannot be read falls back to the action's default; of two entries with one
// combination the first is kept and the second falls back; a default that an entry gave to another
// action leaves its own action unbound. Each case gives a note. The map, when there is one, also
// tells a keycode from the standard key it carries.
KeyBindingsRead readKeyBindings(const std::vector<std::pair<std::string, std::string>>& entries,
                                const KeyboardMap* map = nullptr);

// What a save writes: every action's key in action order, with its stored form where the binding
// differs from the default and nothing, meaning "remove the key", where it does not.
std::vector<std::pair<std::string, std::optional<std::string>>>
keyBindingEntries(const KeyBindings& bindings);

} // namespace vek
