// The [KEYS] section of the settings file: what a save writes, what a load makes of any entries.
#include "core/keys/KeyBindingsSection.h"

#include "core/keys/KeyLabel.h"
#include "tests/keys/FakeKeyboards.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vek::KeyAction;
using vek::KeyBinding;
using vek::KeyBindingNote;
using vek::KeyBindings;
using Kind = vek::KeyBindingNote::Kind;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The actions whose binding is not the default, as "Slot3=Ctrl+Alt+#12".
std::vector<std::string> changes(const KeyBindings& bindings)
{
    std::vector<std::string> out;
    for (KeyAction action : vek::kKeyActions) {
        if (!bindings.isDefault(action))
            out.push_back(std::string(vek::actionStorageKey(action)) + "=" +
                          vek::keyBindingText(bindings.binding(action)));
    }
    return out;
}

struct ReadCase
{
    const char* name;
    Entries entries;
    std::vector<std::string> changes;
    std::vector<KeyBindingNote> notes;
    bool withMap = false;
};

class KeyBindingsRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(KeyBindingsRead, GivesTheBindingsAndSaysWhatItCouldNotTake)
{
    const vek::KeysymTable us = keytest::usLayout();
    const auto read = vek::readKeyBindings(GetParam().entries, GetParam().withMap ? &us : nullptr);
    EXPECT_EQ(changes(read.bindings), GetParam().changes);
    EXPECT_EQ(read.notes, GetParam().notes);
    // Whatever the file said, no combination is left on two actions.
    for (KeyAction a : vek::kKeyActions)
        EXPECT_EQ(read.bindings.conflictFor(a, read.bindings.binding(a), &us), std::nullopt)
            << vek::actionName(a);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyBindingsRead,
    ::testing::Values(
        ReadCase{"NoSection", {}, {}, {}},
        ReadCase{"Changes",
                 {{"Slot3", "Ctrl+Alt+#12"}, {"ShowHide", "Super+#73"}, {"Reset", "none"}},
                 {"Slot3=Ctrl+Alt+#12", "Reset=none", "ShowHide=Super+#73"},
                 {}},
        ReadCase{"DefaultsWrittenOutAreDefaults", {{"Slot1", "Keypad1"}, {"MouseToggle", "none"}}, {}, {}},
        ReadCase{"KeysWithoutRegardToCaseAndUnknownKeysPassedOver",
                 {{"slot3", "ctrl+alt+#12"}, {"Slot10", "#20"}, {"Volume", "#21"}, {"", "#22"}},
                 {"Slot3=Ctrl+Alt+#12"},
                 {}},
        ReadCase{"TheFirstEntryOfAnActionCounts",
                 {{"Slot3", "Ctrl+Alt+#12"}, {"SLOT3", "Ctrl+Alt+#13"}},
                 {"Slot3=Ctrl+Alt+#12"},
                 {}},
        ReadCase{"AnUnreadableEntryFallsBackToItsDefault",
                 {{"Slot2", "Ctrl+Alt+#11"}, {"Slot3", "Ctrl+Alt+3"}, {"Reset", ""}},
                 {"Slot2=Ctrl+Alt+#11"},
                 {{KeyAction::Slot3, Kind::Unreadable, std::nullopt},
                  {KeyAction::Reset, Kind::Unreadable, std::nullopt}}},
        ReadCase{"OfTwoEntriesWithOneCombinationTheFirstIsKept",
                 {{"ShowHide", "Ctrl+#38"}, {"MouseToggle", "Ctrl+#38"}, {"Slot5", "Ctrl+#38"}},
                 {"ShowHide=Ctrl+#38"},
                 {{KeyAction::ClickThrough, Kind::SameAsEarlier, KeyAction::ShowHide},
                  {KeyAction::Slot5, Kind::SameAsEarlier, KeyAction::ShowHide}}},
        // The file's order decides, not the actions' order.
        ReadCase{"FirstInTheFile",
                 {{"MouseToggle", "#70"}, {"ShowHide", "#70"}},
                 {"MouseToggle=#70"},
                 {{KeyAction::ShowHide, Kind::SameAsEarlier, KeyAction::ClickThrough}}},
        ReadCase{"SwappedKeysAreNoConflict",
                 {{"Slot1", "Keypad2"}, {"Slot2", "Keypad1"}},
                 {"Slot1=Keypad2", "Slot2=Keypad1"},
                 {}},
        ReadCase{"AnEntryTakesAnotherActionsDefault",
                 {{"Slot1", "Keypad2"}},
                 {"Slot1=Keypad2", "Slot2=none"},
                 {{KeyAction::Slot2, Kind::DefaultTaken, KeyAction::Slot1}}},
        ReadCase{"AFallBackWhoseDefaultIsTaken",
                 {{"Slot1", "garbage"}, {"Reset", "Keypad1"}},
                 {"Slot1=none", "Reset=Keypad1"},
                 {{KeyAction::Slot1, Kind::Unreadable, std::nullopt},
                  {KeyAction::Slot1, Kind::DefaultTaken, KeyAction::Reset}}},
        // With the layout at hand, keypad 3's keycode is keypad 3.
        ReadCase{"AKeycodeIsTheStandardKeyItCarries",
                 {{"ShowHide", "#89"}},
                 {"Slot3=none", "ShowHide=#89"},
                 {{KeyAction::Slot3, Kind::DefaultTaken, KeyAction::ShowHide}},
                 true},
        ReadCase{"AKeycodeAndAStandardKeyBothInTheFile",
                 {{"ShowHide", "Alt+#89"}, {"MouseToggle", "Alt+Keypad3"}},
                 {"ShowHide=Alt+#89"},
                 {{KeyAction::ClickThrough, Kind::SameAsEarlier, KeyAction::ShowHide}},
                 true}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// "클릭 통과" is stored under the key of the toggle it replaced: a file that bound that one binds it.
TEST(KeyBindingsSection, TheOlderToggleKeyBindsClickThrough)
{
    const auto read = vek::readKeyBindings({{"MouseToggle", "Ctrl+Alt+#58"}});
    EXPECT_EQ(read.bindings.binding(KeyAction::ClickThrough),
              KeyBinding::physical(58, vek::kModCtrl | vek::kModAlt));
    EXPECT_TRUE(read.notes.empty());
    const auto written = vek::keyBindingEntries(read.bindings);
    EXPECT_EQ(written[vek::actionIndex(KeyAction::ClickThrough)],
              (std::pair<std::string, std::optional<std::string>>{"MouseToggle", "Ctrl+Alt+#58"}));
}

TEST(KeyBindingsSection, NotesNameTheActions)
{
    EXPECT_EQ(vek::keyBindingNoteText({KeyAction::Slot3, Kind::Unreadable, std::nullopt}),
              "키 설정의 '3번 키' 값을 읽을 수 없어 기본 키를 씁니다.");
    EXPECT_EQ(vek::keyBindingNoteText({KeyAction::ClickThrough, Kind::SameAsEarlier, KeyAction::ShowHide}),
              "키 설정의 '클릭 통과' 키가 '보이기/숨기기' 키와 같아 기본 키를 씁니다.");
    EXPECT_EQ(vek::keyBindingNoteText({KeyAction::Slot2, Kind::DefaultTaken, KeyAction::Slot1}),
              "키 설정에서 '2번 키'의 기본 키를 '1번 키'에 쓰고 있어 '2번 키'에는 키가 없습니다.");
}

TEST(KeyBindingsSection, TheDefaultsWriteNothingAndRemoveWhatAnEarlierSaveWrote)
{
    const auto entries = vek::keyBindingEntries(KeyBindings());
    ASSERT_EQ(entries.size(), vek::kKeyActionCount);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, vek::actionStorageKey(vek::kKeyActions[i]));
        EXPECT_EQ(entries[i].second, std::nullopt) << entries[i].first;
    }
}

// What a save writes reads back as the same set, without a note, under any layout.
TEST(KeyBindingsSection, WhatIsWrittenReadsBackTheSame)
{
    const vek::KeysymTable us = keytest::usLayout();
    const vek::KeysymTable french = keytest::frenchLayout();
    KeyBindings custom;
    ASSERT_EQ(custom.bind(KeyAction::Slot1, KeyBinding::standardKey(vek::StandardKey::Keypad2), &us),
              KeyAction::Slot2);
    custom.unbind(KeyAction::Slot2);
    ASSERT_EQ(custom.bind(KeyAction::Slot1, KeyBinding::standardKey(vek::StandardKey::Keypad2), &us),
              std::nullopt);
    ASSERT_EQ(custom.bind(KeyAction::ClickThrough, KeyBinding::physical(38, vek::kModAll), &us),
              std::nullopt);
    ASSERT_EQ(
        custom.bind(KeyAction::Reset, KeyBinding::standardKey(vek::StandardKey::Delete, vek::kModShift), &us),
        std::nullopt);

    for (const KeyBindings& set : {custom, vek::presetBindings(vek::KeyPreset::NoKeypad, us),
                                   vek::presetBindings(vek::KeyPreset::NoKeypad, french), KeyBindings()}) {
        Entries stored;
        std::map<std::string, std::string> file;
        for (const auto& [key, value] : vek::keyBindingEntries(set)) {
            if (value)
                stored.emplace_back(key, *value);
        }
        const auto read = vek::readKeyBindings(stored, &us);
        EXPECT_EQ(read.bindings, set);
        EXPECT_TRUE(read.notes.empty());
    }
    EXPECT_EQ(changes(custom), (std::vector<std::string>{"Slot1=Keypad2", "Slot2=none", "Reset=Shift+Delete",
                                                         "MouseToggle=Ctrl+Alt+Shift+Super+#38"}));
}

} // namespace
