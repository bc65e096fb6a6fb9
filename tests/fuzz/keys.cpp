// Any bytes as the lines of the [KEYS] section, "Key=Value" each. Whatever they say, the bindings read
// have no combination twice, every note names its action, and what a save would write reads back as
// the same bindings without a note. A value that reads as a binding writes back to a text that reads
// as the same binding.

#include "core/keys/KeyBindingsSection.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/keys/FakeKeyboards.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vek::KeysymTable map = keytest::usLayout();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        if (const auto binding = vek::parseKeyBinding(entries.back().second))
            FUZZ_CHECK(vek::parseKeyBinding(vek::keyBindingText(*binding)) == binding);
    }

    for (const vek::KeysymTable* m : {&map, static_cast<const vek::KeysymTable*>(nullptr)}) {
        const auto read = vek::readKeyBindings(entries, m);
        for (vek::KeyAction action : vek::kKeyActions)
            FUZZ_CHECK(!read.bindings.conflictFor(action, read.bindings.binding(action), m));
        for (const vek::KeyBindingNote& note : read.notes)
            FUZZ_CHECK(vek::keyBindingNoteText(note).find(vek::actionName(note.action)) != std::string::npos);

        std::vector<std::pair<std::string, std::string>> written;
        for (const auto& [key, value] : vek::keyBindingEntries(read.bindings)) {
            if (value)
                written.emplace_back(key, *value);
        }
        const auto again = vek::readKeyBindings(written, m);
        FUZZ_CHECK(again.bindings == read.bindings);
        FUZZ_CHECK(again.notes.empty());
    }
    return 0;
}
