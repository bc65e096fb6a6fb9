// The set of bindings: defaults, conflicts, keys pressed in the dialog, the presets under different
// layouts, and the form the listener takes.
#include "core/keys/KeyBindings.h"

#include "core/keys/KeyLabel.h"
#include "core/keys/KeyStatus.h"
#include "tests/keys/FakeKeyboards.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vek::KeyAction;
using vek::KeyBinding;
using vek::KeyBindings;
using vek::KeyPreset;
using vek::StandardKey;

const std::uint8_t kCtrlAlt = vek::kModCtrl | vek::kModAlt;

// Every action's label, in action order.
std::vector<std::string> labels(const KeyBindings& bindings, const vek::KeyboardMap& map)
{
    std::vector<std::string> out;
    for (KeyAction action : vek::kKeyActions)
        out.push_back(vek::keyLabel(bindings.binding(action), &map));
    return out;
}

TEST(KeyBindings, TheDefaultsAreTheKeysOfBeforeAndTheTogglesAreUnbound)
{
    const KeyBindings defaults;
    EXPECT_EQ(labels(defaults, keytest::usLayout()),
              (std::vector<std::string>{"숫자패드 1", "숫자패드 2", "숫자패드 3", "숫자패드 4", "숫자패드 5",
                                        "숫자패드 6", "숫자패드 7", "숫자패드 8", "숫자패드 9", "Delete",
                                        "숫자패드 -", "없음", "없음"}));
    for (KeyAction action : vek::kKeyActions)
        EXPECT_TRUE(defaults.isDefault(action));
    EXPECT_EQ(vek::presetBindings(KeyPreset::Keypad, keytest::frenchLayout()), defaults);
}

TEST(KeyBindings, ACombinationOfAnotherActionIsRefusedAndNamesIt)
{
    const vek::KeysymTable us = keytest::usLayout();
    KeyBindings b;
    ASSERT_EQ(b.bind(KeyAction::ShowHide, KeyBinding::physical(10, kCtrlAlt), &us), std::nullopt);

    // The same keys for another action: refused, naming the action that has them; nothing changes.
    const KeyBindings before = b;
    EXPECT_EQ(b.bind(KeyAction::ClickThrough, KeyBinding::physical(10, kCtrlAlt), &us), KeyAction::ShowHide);
    EXPECT_EQ(b, before);
    EXPECT_EQ(vek::conflictText(KeyAction::ShowHide), "이미 '보이기/숨기기'에 쓰는 키입니다.");

    // A keypad key pressed by keycode is the standard key of the action that has it.
    EXPECT_EQ(b.conflictFor(KeyAction::ShowHide, KeyBinding::physical(89), &us), KeyAction::Slot3);
    EXPECT_EQ(b.conflictFor(KeyAction::ShowHide, KeyBinding::physical(119), &us), KeyAction::Reset);
    // Without a map only equal bindings are known to be the same.
    EXPECT_EQ(b.conflictFor(KeyAction::ShowHide, KeyBinding::physical(89), nullptr), std::nullopt);

    // Other modifiers are another combination; so is the keypad's decimal key, which is not Delete.
    EXPECT_EQ(b.conflictFor(KeyAction::ClickThrough, KeyBinding::physical(10, vek::kModCtrl), &us),
              std::nullopt);
    EXPECT_EQ(b.conflictFor(KeyAction::ClickThrough,
                            KeyBinding::standardKey(StandardKey::Keypad3, vek::kModShift), &us),
              std::nullopt);
    EXPECT_EQ(b.conflictFor(KeyAction::ClickThrough, KeyBinding::physical(91), &us), std::nullopt);

    // An action may take its own combination again, and unbound is never a conflict.
    EXPECT_EQ(b.bind(KeyAction::ShowHide, KeyBinding::physical(10, kCtrlAlt), &us), std::nullopt);
    EXPECT_EQ(b.bind(KeyAction::Slot1, KeyBinding::none(), &us), std::nullopt);
    EXPECT_EQ(b.bind(KeyAction::Slot2, KeyBinding::none(), &us), std::nullopt);
    // A freed key can be taken.
    EXPECT_EQ(b.bind(KeyAction::ClickThrough, KeyBinding::physical(87), &us), std::nullopt);
    EXPECT_EQ(vek::keyLabel(b.binding(KeyAction::ClickThrough), &us), "숫자패드 1");
}

struct CaptureCase
{
    const char* name;
    int keycode;
    std::uint8_t modifiers;
    KeyBinding expected;
};

class KeyCapture : public ::testing::TestWithParam<CaptureCase>
{
};

TEST_P(KeyCapture, AStandardKeyIsKeptByKeysymAndAnyOtherByKeycode)
{
    EXPECT_EQ(vek::capturedBinding(GetParam().keycode, GetParam().modifiers, keytest::usLayout()),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyCapture,
    ::testing::Values(CaptureCase{"KeypadDigit", 89, 0, KeyBinding::standardKey(StandardKey::Keypad3)},
                      CaptureCase{"KeypadDigitWithCtrl", 89, vek::kModCtrl,
                                  KeyBinding::standardKey(StandardKey::Keypad3, vek::kModCtrl)},
                      CaptureCase{"KeypadMinus", 82, 0, KeyBinding::standardKey(StandardKey::KeypadMinus)},
                      CaptureCase{"Delete", 119, vek::kModShift,
                                  KeyBinding::standardKey(StandardKey::Delete, vek::kModShift)},
                      CaptureCase{"KeypadDecimalIsNotDelete", 91, 0, KeyBinding::physical(91)},
                      CaptureCase{"KeypadZeroIsNoBoardKey", 90, 0, KeyBinding::physical(90)},
                      CaptureCase{"TopRowDigit", 12, kCtrlAlt, KeyBinding::physical(12, kCtrlAlt)},
                      CaptureCase{"UnknownModifierBitsDropped", 73, 0xF0 | vek::kModAlt,
                                  KeyBinding::physical(73, vek::kModAlt)}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST(KeyCapture, ModifierAndLockKeysAreNoKeysOfTheirOwn)
{
    vek::KeysymTable us = keytest::usLayout();
    us.setKey(108, XK_ISO_Level3_Shift).setKey(78, XK_Scroll_Lock);
    for (int keycode : {37, 50, 64, 133, 66, 77, 108, 78})
        EXPECT_TRUE(vek::isModifierKey(us, keycode)) << keycode;
    for (int keycode : {10, 38, 65, 87, 119, 73, 9, 250})
        EXPECT_FALSE(vek::isModifierKey(us, keycode)) << keycode;
}

TEST(KeyBindings, APressedKeypadKeyForItsOwnActionIsTheDefaultAgain)
{
    const vek::KeysymTable us = keytest::usLayout();
    KeyBindings b;
    ASSERT_EQ(b.bind(KeyAction::Slot3, KeyBinding::physical(12, kCtrlAlt), &us), std::nullopt);
    ASSERT_FALSE(b.isDefault(KeyAction::Slot3));
    ASSERT_EQ(b.bind(KeyAction::Slot3, vek::capturedBinding(89, 0, us), &us), std::nullopt);
    EXPECT_TRUE(b.isDefault(KeyAction::Slot3));
}

struct PresetCase
{
    const char* name;
    vek::KeysymTable (*layout)();
    std::vector<int> keycodes; // per action; 0 for unbound
    std::vector<std::string> labels;
};

class KeyPresetNoKeypad : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(KeyPresetNoKeypad, BindsCtrlAltWithTheKeysThatCarryTheSymbols)
{
    const vek::KeysymTable map = GetParam().layout();
    const KeyBindings preset = vek::presetBindings(KeyPreset::NoKeypad, map);
    for (KeyAction action : vek::kKeyActions) {
        const KeyBinding& b = preset.binding(action);
        const int keycode = GetParam().keycodes[vek::actionIndex(action)];
        EXPECT_EQ(b, keycode ? KeyBinding::physical(keycode, kCtrlAlt) : KeyBinding::none())
            << vek::actionName(action);
    }
    EXPECT_EQ(labels(preset, map), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyPresetNoKeypad,
    ::testing::Values(
        PresetCase{"Us",
                   keytest::usLayout,
                   {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0},
                   {"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+6",
                    "Ctrl+Alt+7", "Ctrl+Alt+8", "Ctrl+Alt+9", "Ctrl+Alt+0", "Ctrl+Alt+-", "없음", "없음"}},
        // "-" sits where US has "/".
        PresetCase{"German",
                   keytest::germanLayout,
                   {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 61, 0, 0},
                   {"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+6",
                    "Ctrl+Alt+7", "Ctrl+Alt+8", "Ctrl+Alt+9", "Ctrl+Alt+0", "Ctrl+Alt+-", "없음", "없음"}},
        // Digits on the shifted level; "-" shares the "6" key, which 6번 키 took first.
        PresetCase{"French",
                   keytest::frenchLayout,
                   {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0},
                   {"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+6",
                    "Ctrl+Alt+7", "Ctrl+Alt+8", "Ctrl+Alt+9", "Ctrl+Alt+0", "없음", "없음", "없음"}},
        PresetCase{"NoTopRow", [] { return keytest::commonKeys(); }, std::vector<int>(13, 0),
                   std::vector<std::string>(13, "없음")}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

// A preset over the player's keys: it sets the slot keys, "리셋" and "- 10 초" and leaves the toggles, unless
// it takes a toggle's very combination.
struct OverCase
{
    const char* name;
    KeyPreset preset;
    KeyBinding showHide;
    KeyBinding clickThrough;
    KeyBinding slot3; // the player's 3번 키 before the preset, which the preset sets in any case
    std::vector<std::string> toggles; // the two toggles' labels after it
    std::vector<vek::PresetDisplaced> displaced;
};

class KeyPresetOverTheKeys : public ::testing::TestWithParam<OverCase>
{
};

TEST_P(KeyPresetOverTheKeys, SetsTheKeysItIsAboutAndLeavesTheOthers)
{
    const vek::KeysymTable us = keytest::usLayout();
    KeyBindings current;
    current.unbind(KeyAction::Slot3);
    ASSERT_EQ(current.bind(KeyAction::ShowHide, GetParam().showHide, &us), std::nullopt);
    ASSERT_EQ(current.bind(KeyAction::ClickThrough, GetParam().clickThrough, &us), std::nullopt);
    ASSERT_EQ(current.bind(KeyAction::Slot3, GetParam().slot3, &us), std::nullopt);

    const vek::PresetApplied applied = vek::applyPreset(current, GetParam().preset, us);
    const KeyBindings preset = vek::presetBindings(GetParam().preset, us);
    for (KeyAction action : vek::kKeyActions) {
        if (vek::presetSets(action)) {
            EXPECT_EQ(applied.bindings.binding(action), preset.binding(action)) << vek::actionName(action);
        }
    }
    EXPECT_EQ(
        (std::vector<std::string>{vek::keyLabel(applied.bindings.binding(KeyAction::ShowHide), &us),
                                  vek::keyLabel(applied.bindings.binding(KeyAction::ClickThrough), &us)}),
        GetParam().toggles);
    EXPECT_EQ(applied.displaced, GetParam().displaced);
    for (KeyAction a : vek::kKeyActions)
        EXPECT_EQ(applied.bindings.conflictFor(a, applied.bindings.binding(a), &us), std::nullopt)
            << vek::actionName(a);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyPresetOverTheKeys,
    ::testing::Values(OverCase{"NoKeypadKeepsTheToggles",
                               KeyPreset::NoKeypad,
                               KeyBinding::physical(73),
                               KeyBinding::physical(58, kCtrlAlt),
                               KeyBinding::physical(12, vek::kModSuper),
                               {"F7", "Ctrl+Alt+M"},
                               {}},
                      OverCase{"KeypadKeepsTheToggles",
                               KeyPreset::Keypad,
                               KeyBinding::physical(73, vek::kModSuper),
                               KeyBinding::physical(58, kCtrlAlt),
                               KeyBinding::physical(12, kCtrlAlt),
                               {"Super+F7", "Ctrl+Alt+M"},
                               {}},
                      OverCase{"UnboundTogglesStayUnbound",
                               KeyPreset::NoKeypad,
                               KeyBinding::none(),
                               KeyBinding::none(),
                               KeyBinding::standardKey(StandardKey::Keypad3),
                               {"없음", "없음"},
                               {}},
                      // Ctrl+Alt+1 is 1번 키's in "숫자패드 없음"; Ctrl+Alt+0 is "리셋"'s.
                      OverCase{"NoKeypadTakesAToggleCombination",
                               KeyPreset::NoKeypad,
                               KeyBinding::physical(10, kCtrlAlt),
                               KeyBinding::physical(19, kCtrlAlt),
                               KeyBinding::physical(73),
                               {"없음", "없음"},
                               {{KeyAction::ShowHide, KeyAction::Slot1},
                                {KeyAction::ClickThrough, KeyAction::Reset}}},
                      // The player's keypad 3 for a toggle, by keycode: "숫자패드" gives it back to 3번 키.
                      OverCase{"KeypadTakesBackAKeypadKey",
                               KeyPreset::Keypad,
                               KeyBinding::physical(89),
                               KeyBinding::physical(73),
                               KeyBinding::physical(12, kCtrlAlt),
                               {"없음", "F7"},
                               {{KeyAction::ShowHide, KeyAction::Slot3}}}),
    [](const ::testing::TestParamInfo<OverCase>& info) { return std::string(info.param.name); });

TEST(KeyBindings, ALineSaysWhichActionAPresetLeftWithoutAKey)
{
    EXPECT_EQ(vek::displacedText({KeyAction::ShowHide, KeyAction::Slot1}),
              "'1번 키'에 '보이기/숨기기'의 키를 써서 '보이기/숨기기'에는 키가 없습니다.");
}

// How the settings page's key line and the slot buttons name the slot keys.
struct NamedCase
{
    const char* name;
    KeyBindings (*bindings)();
    std::string line;  // the key line while the keys are heard
    std::string slot3; // 3번 키's button line
};

class SlotKeysNamed : public ::testing::TestWithParam<NamedCase>
{
};

TEST_P(SlotKeysNamed, ByTheKeysBoundNow)
{
    const vek::KeysymTable us = keytest::usLayout();
    const KeyBindings bindings = GetParam().bindings();
    EXPECT_EQ(vek::keyStatusText(vek::KeyListenerState::Listening, false, vek::slotKeysName(bindings, &us)),
              GetParam().line);
    EXPECT_EQ(vek::slotKeyLine(KeyAction::Slot3, bindings, &us), GetParam().slot3);
}

KeyBindings noKeypad()
{
    return vek::presetBindings(KeyPreset::NoKeypad, keytest::usLayout());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SlotKeysNamed,
    ::testing::Values(
        NamedCase{"TheDefaults", [] { return KeyBindings(); },
                  "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다.", ""},
        // The toggles and "리셋" are not slot keys.
        NamedCase{"OtherKeysChanged",
                  [] {
                      KeyBindings b;
                      b.bind(KeyAction::ShowHide, KeyBinding::physical(73), nullptr);
                      b.unbind(KeyAction::Reset);
                      return b;
                  },
                  "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다.", ""},
        NamedCase{"NoKeypad", noKeypad, "전역 키: 켜짐. 게임 창에 초점이 있어도 Ctrl+Alt+1~9 키를 듣습니다.",
                  "[Ctrl+Alt+3]"},
        NamedCase{"FunctionKeys",
                  [] {
                      KeyBindings b = noKeypad();
                      for (int n = 1; n <= 9; ++n)
                          b.bind(vek::slotAction(n), KeyBinding::physical(66 + n, vek::kModShift), nullptr);
                      return b;
                  },
                  "전역 키: 켜짐. 게임 창에 초점이 있어도 Shift+F1~9 키를 듣습니다.", "[Shift+F3]"},
        NamedCase{"OneSlotOfItsOwn",
                  [] {
                      KeyBindings b;
                      b.bind(KeyAction::Slot3, KeyBinding::physical(12, kCtrlAlt), nullptr);
                      return b;
                  },
                  "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 1, 숫자패드 2, Ctrl+Alt+3, 숫자패드 4, "
                  "숫자패드 5, "
                  "숫자패드 6, 숫자패드 7, 숫자패드 8, 숫자패드 9 키를 듣습니다.",
                  "[Ctrl+Alt+3]"},
        NamedCase{"AGapInTheRun",
                  [] {
                      KeyBindings b = noKeypad();
                      b.unbind(KeyAction::Slot3);
                      b.unbind(KeyAction::Slot9);
                      return b;
                  },
                  "전역 키: 켜짐. 게임 창에 초점이 있어도 Ctrl+Alt+1, Ctrl+Alt+2, Ctrl+Alt+4, Ctrl+Alt+5, "
                  "Ctrl+Alt+6, Ctrl+Alt+7, Ctrl+Alt+8 키를 듣습니다.",
                  "[키 없음]"},
        NamedCase{"NoSlotKeyAtAll",
                  [] {
                      KeyBindings b;
                      for (int n = 1; n <= 9; ++n)
                          b.unbind(vek::slotAction(n));
                      return b;
                  },
                  "전역 키: 켜짐. 보드 키가 하나도 없습니다. \"키 설정\"에서 정하세요.", "[키 없음]"}),
    [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

TEST(KeyBindings, TheListenerGetsEachBoundActionWithItsCodeKeyAndModifiers)
{
    KeyBindings b;
    const vek::KeysymTable us = keytest::usLayout();
    ASSERT_EQ(b.bind(KeyAction::Slot2, KeyBinding::physical(11, kCtrlAlt), &us), std::nullopt);
    ASSERT_EQ(b.bind(KeyAction::ShowHide, KeyBinding::physical(73, vek::kModSuper), &us), std::nullopt);
    b.unbind(KeyAction::Reset);
    ASSERT_EQ(
        b.bind(KeyAction::ClickThrough, KeyBinding::standardKey(StandardKey::Delete, vek::kModCtrl), &us),
        std::nullopt);

    const auto listener = vek::listenerBindings(b);
    ASSERT_EQ(listener.size(), 12u);
    EXPECT_EQ(listener[0].virtualKey, 0x61u);
    EXPECT_EQ(listener[0].keycode, 0);
    EXPECT_EQ(listener[0].keysyms, (std::array<std::uint32_t, 2>{XK_KP_1, XK_KP_End}));
    EXPECT_EQ(listener[0].modifiers, 0);
    // A standard key without modifiers is pressed with any, as the keys of before were.
    EXPECT_TRUE(listener[0].anyModifiers);
    EXPECT_EQ(listener[1].virtualKey, 0x62u);
    EXPECT_EQ(listener[1].keycode, 11);
    EXPECT_EQ(listener[1].keysyms, (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(listener[1].modifiers, kCtrlAlt);
    EXPECT_FALSE(listener[1].anyModifiers);
    // Reset is gone; "- 10 초" follows 9번 키, then the toggles.
    EXPECT_EQ(listener[9].virtualKey, 0x6Du);
    EXPECT_EQ(listener[9].keysyms, (std::array<std::uint32_t, 2>{XK_KP_Subtract, 0}));
    EXPECT_TRUE(listener[9].anyModifiers);
    EXPECT_EQ(listener[10].virtualKey, vek::actionVirtualKey(KeyAction::ShowHide));
    EXPECT_EQ(listener[10].keycode, 73);
    EXPECT_EQ(listener[10].modifiers, vek::kModSuper);
    EXPECT_FALSE(listener[10].anyModifiers);
    // A standard key chosen with a modifier is pressed with exactly that one.
    EXPECT_EQ(listener[11].virtualKey, vek::actionVirtualKey(KeyAction::ClickThrough));
    EXPECT_EQ(listener[11].keysyms, (std::array<std::uint32_t, 2>{XK_Delete, 0}));
    EXPECT_EQ(listener[11].modifiers, vek::kModCtrl);
    EXPECT_FALSE(listener[11].anyModifiers);
}

} // namespace
