// What the player reads for a binding, under different layouts, and which bindings the game also gets.
#include "core/keys/KeyLabel.h"

#include "core/keys/Keysyms.h"
#include "tests/keys/FakeKeyboards.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using vek::KeyBinding;
using vek::StandardKey;

const std::uint8_t kCtrlAlt = vek::kModCtrl | vek::kModAlt;

enum class Layout
{
    None,
    Us,
    German,
    French,
};

const vek::KeyboardMap* layout(Layout which)
{
    static const vek::KeysymTable us = keytest::usLayout();
    static const vek::KeysymTable german = keytest::germanLayout();
    static const vek::KeysymTable french = keytest::frenchLayout();
    switch (which) {
    case Layout::Us:
        return &us;
    case Layout::German:
        return &german;
    case Layout::French:
        return &french;
    case Layout::None:
        break;
    }
    return nullptr;
}

struct LabelCase
{
    const char* name;
    Layout layout;
    KeyBinding binding;
    const char* label;
};

class KeyLabel : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(KeyLabel, NamesTheKeyAsTheLayoutPrintsIt)
{
    EXPECT_EQ(vek::keyLabel(GetParam().binding, layout(GetParam().layout)), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyLabel,
    ::testing::Values(
        LabelCase{"Unbound", Layout::Us, KeyBinding::none(), "없음"},
        LabelCase{"StandardKeypadDigit", Layout::Us, KeyBinding::standardKey(StandardKey::Keypad5),
                  "숫자패드 5"},
        LabelCase{"StandardKeypadMinus", Layout::None, KeyBinding::standardKey(StandardKey::KeypadMinus),
                  "숫자패드 -"},
        LabelCase{"StandardDeleteWithShift", Layout::None,
                  KeyBinding::standardKey(StandardKey::Delete, vek::kModShift), "Shift+Delete"},
        LabelCase{"UsDigit", Layout::Us, KeyBinding::physical(10, kCtrlAlt), "Ctrl+Alt+1"},
        LabelCase{"UsMinus", Layout::Us, KeyBinding::physical(20, kCtrlAlt), "Ctrl+Alt+-"},
        LabelCase{"UsLetter", Layout::Us, KeyBinding::physical(29), "Y"},
        LabelCase{"UsFunctionKey", Layout::Us, KeyBinding::physical(73), "F7"},
        LabelCase{"UsSpace", Layout::Us, KeyBinding::physical(65, vek::kModSuper), "Super+Space"},
        LabelCase{"AllModifiersInOrder", Layout::Us, KeyBinding::physical(36, vek::kModAll),
                  "Ctrl+Alt+Shift+Super+Enter"},
        LabelCase{"KeypadKeyByKeycode", Layout::Us, KeyBinding::physical(84, vek::kModCtrl),
                  "Ctrl+숫자패드 5"},
        LabelCase{"KeypadDecimal", Layout::Us, KeyBinding::physical(91), "숫자패드 ."},
        LabelCase{"NamedKeys", Layout::Us, KeyBinding::physical(112, vek::kModAlt), "Alt+Page Up"},
        LabelCase{"Hangul", Layout::Us, KeyBinding::physical(130), "한/영"},
        LabelCase{"KeyWithoutSymbol", Layout::Us, KeyBinding::physical(250, vek::kModCtrl), "Ctrl+#250"},
        LabelCase{"NoMap", Layout::None, KeyBinding::physical(10, kCtrlAlt), "Ctrl+Alt+#10"},
        // The same physical keys under German: the "-" key is elsewhere, Y and Z swap.
        LabelCase{"GermanSharpS", Layout::German, KeyBinding::physical(20, kCtrlAlt), "Ctrl+Alt+ß"},
        LabelCase{"GermanMinus", Layout::German, KeyBinding::physical(61, kCtrlAlt), "Ctrl+Alt+-"},
        LabelCase{"GermanLetter", Layout::German, KeyBinding::physical(29), "Z"},
        LabelCase{"GermanUmlaut", Layout::German, KeyBinding::physical(47), "Ö"},
        LabelCase{"GermanDigit", Layout::German, KeyBinding::physical(10, kCtrlAlt), "Ctrl+Alt+1"},
        // French: the top row prints its digit, although its plain symbol is another.
        LabelCase{"FrenchDigit", Layout::French, KeyBinding::physical(10, kCtrlAlt), "Ctrl+Alt+1"},
        LabelCase{"FrenchDigitOverLetter", Layout::French, KeyBinding::physical(11), "2"},
        LabelCase{"FrenchLetter", Layout::French, KeyBinding::physical(24), "A"},
        LabelCase{"FrenchPunctuation", Layout::French, KeyBinding::physical(61), "!"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(KeysymLabel, NamesLatinUnicodeAndSpecialKeysAndNothingElse)
{
    EXPECT_EQ(vek::keysymLabel(XK_a), "A");
    EXPECT_EQ(vek::keysymLabel(XK_bracketleft), "[");
    EXPECT_EQ(vek::keysymLabel(XK_eacute), "É");
    EXPECT_EQ(vek::keysymLabel(XK_ssharp), "ß");
    EXPECT_EQ(vek::keysymLabel(XK_F35), "F35");
    EXPECT_EQ(vek::keysymLabel(XK_KP_Insert), "숫자패드 0");
    EXPECT_EQ(vek::keysymLabel(XK_Escape), "Esc");
    EXPECT_EQ(vek::keysymLabel(0x0100AC00), "가"); // a Unicode keysym
    EXPECT_EQ(vek::keysymLabel(0x01000007), "");   // a control character
    EXPECT_EQ(vek::keysymLabel(0x0100D800), "");   // a lone surrogate
    EXPECT_EQ(vek::keysymLabel(0x06C1), "");       // a Cyrillic keysym of the old kind: unnamed
    EXPECT_EQ(vek::keysymLabel(XK_nobreakspace), "");
    EXPECT_EQ(vek::keysymLabel(0), "");
}

struct TypingCase
{
    const char* name;
    Layout layout;
    KeyBinding binding;
    bool types;
};

class KeyTypesInTheGame : public ::testing::TestWithParam<TypingCase>
{
};

TEST_P(KeyTypesInTheGame, WarnsOfPlainLettersDigitsAndSpaceOnly)
{
    EXPECT_EQ(vek::typesInTheGame(GetParam().binding, *layout(GetParam().layout)), GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyTypesInTheGame,
    ::testing::Values(
        TypingCase{"Letter", Layout::Us, KeyBinding::physical(38), true},
        TypingCase{"Digit", Layout::Us, KeyBinding::physical(10), true},
        TypingCase{"Space", Layout::Us, KeyBinding::physical(65), true},
        TypingCase{"ShiftedLetterStillTypes", Layout::Us, KeyBinding::physical(38, vek::kModShift), true},
        TypingCase{"Umlaut", Layout::German, KeyBinding::physical(47), true},
        TypingCase{"FrenchDigitKey", Layout::French, KeyBinding::physical(11), true},
        TypingCase{"LetterWithCtrl", Layout::Us, KeyBinding::physical(38, vek::kModCtrl), false},
        TypingCase{"DigitWithAlt", Layout::Us, KeyBinding::physical(10, vek::kModAlt), false},
        TypingCase{"Punctuation", Layout::Us, KeyBinding::physical(20), false},
        TypingCase{"FunctionKey", Layout::Us, KeyBinding::physical(73), false},
        TypingCase{"KeypadByKeycode", Layout::Us, KeyBinding::physical(84), false},
        TypingCase{"StandardKey", Layout::Us, KeyBinding::standardKey(StandardKey::Keypad5), false},
        TypingCase{"Unbound", Layout::Us, KeyBinding::none(), false}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

// The core names keysyms by value; they must be X's.
TEST(Keysyms, AreTheValuesOfX)
{
    using namespace vek::keysym;
    const std::pair<std::uint32_t, unsigned long> pairs[] = {
        {kSpace, XK_space},
        {kDigit0, XK_0},
        {kMinus, XK_minus},
        {kBackSpace, XK_BackSpace},
        {kTab, XK_Tab},
        {kReturn, XK_Return},
        {kPause, XK_Pause},
        {kScrollLock, XK_Scroll_Lock},
        {kEscape, XK_Escape},
        {kHangul, XK_Hangul},
        {kHangulHanja, XK_Hangul_Hanja},
        {kHome, XK_Home},
        {kLeft, XK_Left},
        {kUp, XK_Up},
        {kRight, XK_Right},
        {kDown, XK_Down},
        {kPrior, XK_Prior},
        {kNext, XK_Next},
        {kEnd, XK_End},
        {kPrint, XK_Print},
        {kInsert, XK_Insert},
        {kMenu, XK_Menu},
        {kNumLock, XK_Num_Lock},
        {kKpEnter, XK_KP_Enter},
        {kKpHome, XK_KP_Home},
        {kKpLeft, XK_KP_Left},
        {kKpUp, XK_KP_Up},
        {kKpRight, XK_KP_Right},
        {kKpDown, XK_KP_Down},
        {kKpPrior, XK_KP_Prior},
        {kKpNext, XK_KP_Next},
        {kKpEnd, XK_KP_End},
        {kKpBegin, XK_KP_Begin},
        {kKpInsert, XK_KP_Insert},
        {kKpDelete, XK_KP_Delete},
        {kKpMultiply, XK_KP_Multiply},
        {kKpAdd, XK_KP_Add},
        {kKpSeparator, XK_KP_Separator},
        {kKpSubtract, XK_KP_Subtract},
        {kKpDecimal, XK_KP_Decimal},
        {kKpDivide, XK_KP_Divide},
        {kKp0, XK_KP_0},
        {kKpEqual, XK_KP_Equal},
        {kF1, XK_F1},
        {kF35, XK_F35},
        {kShiftL, XK_Shift_L},
        {kShiftR, XK_Shift_R},
        {kControlL, XK_Control_L},
        {kControlR, XK_Control_R},
        {kCapsLock, XK_Caps_Lock},
        {kShiftLock, XK_Shift_Lock},
        {kMetaL, XK_Meta_L},
        {kMetaR, XK_Meta_R},
        {kAltL, XK_Alt_L},
        {kAltR, XK_Alt_R},
        {kSuperL, XK_Super_L},
        {kSuperR, XK_Super_R},
        {kHyperL, XK_Hyper_L},
        {kHyperR, XK_Hyper_R},
        {vek::keysym::kDelete, XK_Delete},
    };
    for (const auto& [ours, xs] : pairs)
        EXPECT_EQ(ours, xs) << std::hex << xs;
}

} // namespace
