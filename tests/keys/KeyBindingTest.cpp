// The actions and the stored form of one binding.
#include "core/keys/KeyBinding.h"

#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyAction.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

namespace {

using vek::KeyAction;
using vek::KeyBinding;
using vek::StandardKey;

TEST(KeyAction, TheBoardActionsKeepTheirKeysCodesAndEveryActionHasItsOwn)
{
    // The codes the boards and the scenario files have always read.
    EXPECT_EQ(vek::actionVirtualKey(KeyAction::Slot1), 0x61u);
    EXPECT_EQ(vek::actionVirtualKey(KeyAction::Slot9), 0x69u);
    EXPECT_EQ(vek::actionVirtualKey(KeyAction::Reset), 0x2Eu);
    EXPECT_EQ(vek::actionVirtualKey(KeyAction::MinusTen), 0x6Du);

    std::set<std::uint32_t> codes;
    std::set<std::string> names;
    std::set<std::string> storageKeys;
    for (KeyAction action : vek::kKeyActions) {
        const std::uint32_t code = vek::actionVirtualKey(action);
        codes.insert(code);
        names.insert(vek::actionName(action));
        storageKeys.insert(vek::actionStorageKey(action));
        EXPECT_EQ(vek::actionOfVirtualKey(code), action);
        EXPECT_EQ(vek::actionOfStorageKey(vek::actionStorageKey(action)), action);
    }
    EXPECT_EQ(codes.size(), vek::kKeyActionCount);
    EXPECT_EQ(names.size(), vek::kKeyActionCount);
    EXPECT_EQ(storageKeys.size(), vek::kKeyActionCount);
    // The toggles' codes are no key of a keyboard's, so no record of a key could be taken for them.
    for (std::uint32_t code : {vek::vk::kShowHide, vek::vk::kClickThrough})
        EXPECT_EQ(vek::makeHookKeyRecord(code, false).keyState, 1) << "no scan code";

    EXPECT_EQ(vek::actionOfVirtualKey(0x41), std::nullopt);
    EXPECT_EQ(vek::actionName(KeyAction::Slot3), "3번 키");
    EXPECT_EQ(vek::actionName(KeyAction::ClickThrough), "클릭 통과");
    EXPECT_EQ(vek::actionOfStorageKey("slot3"), KeyAction::Slot3);
    EXPECT_EQ(vek::actionOfStorageKey("SHOWHIDE"), KeyAction::ShowHide);
    EXPECT_EQ(vek::actionOfStorageKey("Slot10"), std::nullopt);
    EXPECT_EQ(vek::actionOfStorageKey(std::string("Slot1\0x", 7)), std::nullopt);
}

struct TextCase
{
    const char* text;
    std::optional<KeyBinding> binding;
    // How it is written again; nullptr when as read.
    const char* written = nullptr;
};

class KeyBindingText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(KeyBindingText, ReadsAsExpectedAndWritesBackInItsOwnForm)
{
    const TextCase& c = GetParam();
    const auto read = vek::parseKeyBinding(c.text);
    EXPECT_EQ(read, c.binding) << c.text;
    if (!read || !c.binding)
        return;
    const std::string written = vek::keyBindingText(*read);
    EXPECT_EQ(written, c.written ? c.written : c.text);
    EXPECT_EQ(vek::parseKeyBinding(written), read);
}

const std::uint8_t kCtrlAlt = vek::kModCtrl | vek::kModAlt;

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyBindingText,
    ::testing::Values(TextCase{"Ctrl+Alt+#12", KeyBinding::physical(12, kCtrlAlt)},
                      TextCase{"#8", KeyBinding::physical(8)}, TextCase{"#255", KeyBinding::physical(255)},
                      TextCase{"Ctrl+Alt+Shift+Super+#135", KeyBinding::physical(135, vek::kModAll)},
                      TextCase{"Super+Shift+Alt+Ctrl+#135", KeyBinding::physical(135, vek::kModAll),
                               "Ctrl+Alt+Shift+Super+#135"},
                      TextCase{"Keypad5", KeyBinding::standardKey(StandardKey::Keypad5)},
                      TextCase{"KeypadMinus", KeyBinding::standardKey(StandardKey::KeypadMinus)},
                      TextCase{"Shift+Delete", KeyBinding::standardKey(StandardKey::Delete, vek::kModShift)},
                      TextCase{"none", KeyBinding::none()},
                      // Case and blanks as a hand edit may leave them.
                      TextCase{"  ctrl + ALT +#012 ", KeyBinding::physical(12, kCtrlAlt), "Ctrl+Alt+#12"},
                      TextCase{"\tkeypad9\t", KeyBinding::standardKey(StandardKey::Keypad9), "Keypad9"},
                      TextCase{"NONE", KeyBinding::none(), "none"},
                      // Not a binding.
                      TextCase{"", std::nullopt}, TextCase{"   ", std::nullopt}, TextCase{"#", std::nullopt},
                      TextCase{"#7", std::nullopt}, TextCase{"#256", std::nullopt},
                      TextCase{"#0012", std::nullopt}, TextCase{"#-12", std::nullopt},
                      TextCase{"#1 2", std::nullopt}, TextCase{"# 12", std::nullopt},
                      TextCase{"12", std::nullopt}, TextCase{"Ctrl", std::nullopt},
                      TextCase{"Ctrl+", std::nullopt}, TextCase{"+#12", std::nullopt},
                      TextCase{"Ctrl++#12", std::nullopt}, TextCase{"Ctrl+Ctrl+#12", std::nullopt},
                      TextCase{"Hyper+#12", std::nullopt}, TextCase{"Ctrl+none", std::nullopt},
                      TextCase{"Keypad0", std::nullopt}, TextCase{"Keypad10", std::nullopt},
                      TextCase{"Ctrl+Alt+#12+#13", std::nullopt}, TextCase{"Ctrl+Alt+1", std::nullopt}));

TEST(KeyBinding, MakersRefuseWhatNoKeyboardHas)
{
    EXPECT_FALSE(KeyBinding::physical(7).isBound());
    EXPECT_FALSE(KeyBinding::physical(256).isBound());
    EXPECT_FALSE(KeyBinding::standardKey(StandardKey::None, vek::kModCtrl).isBound());
    EXPECT_EQ(KeyBinding::standardKey(StandardKey::None, vek::kModCtrl), KeyBinding::none());
    EXPECT_EQ(KeyBinding::physical(12, 0xFF).modifiers, vek::kModAll);
}

} // namespace
