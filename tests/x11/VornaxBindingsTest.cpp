// The listener's matching without X: bound combinations by keycode and by keysym with exact
// modifiers or with any, the modifier meanings of a keyboard's modifier mapping, and the core's defaults
// as the listener takes them.
#include "core/keys/KeyBindings.h"
#include "platform/x11/vornax/Vornax.h"
#include "platform/x11/vornax/VornaxKeyMap.h"
#include "platform/x11/vornax/VornaxModifierMap.h"
#include "tests/keys/FakeKeyboards.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vornax::Binding;
using vornax::KeyMap;

constexpr int kMin = 8;
constexpr int kMax = 255;
constexpr unsigned kCtrlAlt = VORNAX_MOD_CTRL | VORNAX_MOD_ALT;

// A US keyboard in the X server's layout: two keysyms per keycode from 8 to 255.
std::vector<unsigned long> usMapping()
{
    const vek::KeysymTable us = keytest::usLayout();
    std::vector<unsigned long> keysyms;
    for (int keycode = kMin; keycode <= kMax; ++keycode) {
        keysyms.push_back(us.keysym(keycode, 0));
        keysyms.push_back(us.keysym(keycode, 1));
    }
    return keysyms;
}

KeyMap mapOf(std::vector<Binding> bindings)
{
    KeyMap map;
    map.setBindings(std::move(bindings));
    const auto keysyms = usMapping();
    map.rebuild(kMin, kMax, keysyms.data(), 2);
    return map;
}

TEST(VornaxBindings, ACombinationMatchesOnlyWithExactlyItsModifiers)
{
    const KeyMap map = mapOf({
        Binding{0x63, 12, {}, kCtrlAlt},                // Ctrl+Alt+3
        Binding{0x97, 0, {XK_F7, 0}, VORNAX_MOD_SUPER}, // Super+F7, by keysym
        Binding{0x61, 0, {XK_KP_1, XK_KP_End}, 0},      // keypad 1
        Binding{0x98, 87, {}, VORNAX_MOD_SHIFT},        // Shift + keypad 1, by keycode
    });
    EXPECT_EQ(map.match(12, kCtrlAlt), 0x63u);
    for (unsigned other : {0u, unsigned(VORNAX_MOD_CTRL), unsigned(VORNAX_MOD_ALT),
                           kCtrlAlt | VORNAX_MOD_SHIFT, kCtrlAlt | VORNAX_MOD_SUPER})
        EXPECT_EQ(map.match(12, other), 0u) << other;
    EXPECT_EQ(map.match(73, VORNAX_MOD_SUPER), 0x97u);
    EXPECT_EQ(map.match(73, 0), 0u);
    EXPECT_EQ(map.match(87, 0), 0x61u);
    EXPECT_EQ(map.match(87, VORNAX_MOD_SHIFT), 0x98u);
    EXPECT_EQ(map.match(87, VORNAX_MOD_CTRL), 0u);

    // Bound keys are known as such with any modifiers; every other key is not.
    for (int keycode = 0; keycode < KeyMap::kKeycodeCount; ++keycode)
        EXPECT_EQ(map.isBound(keycode), keycode == 12 || keycode == 73 || keycode == 87) << keycode;
    EXPECT_FALSE(map.isBound(-1));
    EXPECT_EQ(map.match(12, 16), 0u);
}

// The keys of before are pressed whatever is held, AltGr included; a binding with exactly the modifiers
// held goes before them, and an exact binding is pressed with nothing else.
TEST(VornaxBindings, ABindingOfAnyModifiersIsPressedWithWhateverIsHeldAfterAnExactOne)
{
    const KeyMap map = mapOf({
        Binding{0x63, 0, {XK_KP_3, XK_KP_Next}, VORNAX_MOD_ANY}, // keypad 3, as by default
        Binding{0x2E, 0, {XK_Delete, 0}, VORNAX_MOD_ANY},        // Delete, as by default
        Binding{0x98, 119, {}, VORNAX_MOD_CTRL},                 // Ctrl+Delete, chosen for another action
        Binding{0x97, 0, {XK_Delete, 0}, VORNAX_MOD_ANY},        // a second Delete: the first counts
    });
    for (int modifiers : {0, int(VORNAX_MOD_CTRL), int(VORNAX_MOD_SHIFT), int(kCtrlAlt | VORNAX_MOD_SUPER),
                          KeyMap::kForeignModifier})
        EXPECT_EQ(map.match(89, modifiers), 0x63u) << modifiers;
    EXPECT_EQ(map.match(119, 0), 0x2Eu);
    EXPECT_EQ(map.match(119, VORNAX_MOD_CTRL), 0x98u);
    EXPECT_EQ(map.match(119, kCtrlAlt), 0x2Eu);
    EXPECT_EQ(map.match(119, KeyMap::kForeignModifier), 0x2Eu);

    // An exact binding is nothing with a foreign modifier held.
    const KeyMap exact = mapOf({Binding{0x63, 12, {}, kCtrlAlt}});
    EXPECT_EQ(exact.match(12, int(kCtrlAlt)), 0x63u);
    EXPECT_EQ(exact.match(12, KeyMap::kForeignModifier), 0u);
}

TEST(VornaxBindings, OfTwoBindingsWithOneCombinationTheFirstCountsAndAKeycodeBeforeAKeysym)
{
    const KeyMap map = mapOf({
        Binding{0x62, 0, {XK_3, 0}, kCtrlAlt},
        Binding{0x63, 12, {}, kCtrlAlt},
        Binding{0x64, 12, {}, kCtrlAlt},
        Binding{0x65, 13, {}, 0},
        Binding{0x66, 13, {}, 0},
    });
    EXPECT_EQ(map.match(12, kCtrlAlt), 0x63u);
    EXPECT_EQ(map.match(13, 0), 0x65u);

    const KeyMap none = mapOf({});
    for (int keycode = 0; keycode < KeyMap::kKeycodeCount; ++keycode)
        EXPECT_FALSE(none.isBound(keycode)) << keycode;
}

// The core's defaults and the library's are two tables of the same keys: handed over, the core's give
// the library's map exactly, each key to the same action's code.
TEST(VornaxBindings, TheCoresDefaultsAreTheLibrarysDefaults)
{
    std::vector<Binding> fromCore;
    for (const vek::ListenerBinding& b : vek::listenerBindings(vek::KeyBindings())) {
        const unsigned modifiers = b.anyModifiers ? unsigned(VORNAX_MOD_ANY) : b.modifiers;
        fromCore.push_back(Binding{b.virtualKey, b.keycode, {b.keysyms[0], b.keysyms[1]}, modifiers});
    }
    const KeyMap core = mapOf(fromCore);
    const KeyMap library = mapOf(vornax::defaultBindings());
    KeyMap untouched;
    const auto keysyms = usMapping();
    untouched.rebuild(kMin, kMax, keysyms.data(), 2);
    for (int keycode = 0; keycode < KeyMap::kKeycodeCount; ++keycode) {
        for (int modifiers = KeyMap::kForeignModifier; modifiers < int(KeyMap::kModifierSets); ++modifiers) {
            EXPECT_EQ(core.match(keycode, modifiers), library.match(keycode, modifiers)) << keycode;
            EXPECT_EQ(untouched.match(keycode, modifiers), library.match(keycode, modifiers)) << keycode;
        }
    }
    // Keypad 3 with Shift, Ctrl or AltGr held is keypad 3, as it always was; so is Ctrl+Delete Delete.
    EXPECT_EQ(library.virtualKey(89), 0x63u);
    EXPECT_EQ(library.match(89, VORNAX_MOD_SHIFT), 0x63u);
    EXPECT_EQ(library.match(89, KeyMap::kForeignModifier), 0x63u);
    EXPECT_EQ(library.match(119, VORNAX_MOD_CTRL), 0x2Eu);
}

// A keyboard's modifier mapping: the keycodes of Shift, Lock, Control, Mod1 ... Mod5, two each.
struct ModifierCase
{
    const char* name;
    std::array<std::uint8_t, 16> modifierKeycodes;
    unsigned xState;
    int held;
};

class VornaxModifiers : public ::testing::TestWithParam<ModifierCase>
{
};

TEST_P(VornaxModifiers, MeanWhatTheirKeysCarry)
{
    vek::KeysymTable keys = keytest::usLayout();
    keys.setKey(108, XK_ISO_Level3_Shift).setKey(78, XK_Scroll_Lock).setKey(134, XK_Hyper_R);
    keys.setKey(203, XK_Mode_switch).setKey(204, XK_Alt_R, XK_Meta_R);
    std::vector<unsigned long> keysyms;
    for (int keycode = kMin; keycode <= kMax; ++keycode) {
        keysyms.push_back(keys.keysym(keycode, 0));
        keysyms.push_back(keys.keysym(keycode, 1));
    }
    vornax::ModifierMap map;
    map.rebuild(GetParam().modifierKeycodes.data(), 2, kMin, kMax, keysyms.data(), 2);
    EXPECT_EQ(map.held(GetParam().xState), GetParam().held);
}

// Shift 50, CapsLock 66, Control 37, Alt 64, NumLock 77, Super 133, AltGr 108.
constexpr std::array<std::uint8_t, 16> kUsual = {50, 0, 66, 0, 37,  0,   64,  204,
                                                 77, 0, 0,  0, 133, 134, 108, 203};
// Alt on Mod3, NumLock on Mod5, Super on Mod2, ScrollLock on Mod1, Mod4 empty.
constexpr std::array<std::uint8_t, 16> kMoved = {50, 0, 66, 0, 37, 0, 78, 0, 133, 0, 64, 0, 0, 0, 77, 0};

constexpr unsigned kShift = 0x01, kLock = 0x02, kControl = 0x04, kMod1 = 0x08, kMod2 = 0x10, kMod3 = 0x20,
                   kMod4 = 0x40, kMod5 = 0x80;

INSTANTIATE_TEST_SUITE_P(
    Rows, VornaxModifiers,
    ::testing::Values(ModifierCase{"None", kUsual, 0, 0},
                      ModifierCase{"Shift", kUsual, kShift, VORNAX_MOD_SHIFT},
                      ModifierCase{"CtrlAlt", kUsual, kControl | kMod1, int(kCtrlAlt)},
                      ModifierCase{"Super", kUsual, kMod4, VORNAX_MOD_SUPER},
                      ModifierCase{"LocksAreIgnored", kUsual, kLock | kMod2 | kControl, VORNAX_MOD_CTRL},
                      ModifierCase{"AnEmptyModifierIsIgnored", kUsual, kMod3 | kMod1, VORNAX_MOD_ALT},
                      ModifierCase{"AltGrMatchesNothing", kUsual, kMod5 | kControl, -1},
                      ModifierCase{"MovedAlt", kMoved, kMod3 | kControl, int(kCtrlAlt)},
                      ModifierCase{"MovedSuper", kMoved, kMod2, VORNAX_MOD_SUPER},
                      ModifierCase{"MovedNumLock", kMoved, kMod5, 0},
                      ModifierCase{"ScrollLockIgnored", kMoved, kMod1 | kShift, VORNAX_MOD_SHIFT},
                      ModifierCase{"MovedMod4Empty", kMoved, kMod4, 0}),
    [](const ::testing::TestParamInfo<ModifierCase>& info) { return std::string(info.param.name); });

TEST(VornaxModifiers, WithoutAMappingTheUsualMeaningsHold)
{
    const vornax::ModifierMap map;
    EXPECT_EQ(map.held(kControl | kMod1 | kMod2 | kLock), int(kCtrlAlt));
    EXPECT_EQ(map.held(kMod4 | kShift), VORNAX_MOD_SUPER | VORNAX_MOD_SHIFT);
    EXPECT_EQ(map.held(kMod5), -1);
}

} // namespace
