#include "platform/x11/vornax/VornaxKeyMap.h"

#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyStatus.h"

#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using vornax::KeyMap;

constexpr unsigned long kNoSymbol = 0;

// A keyboard as the X server describes it: two keysyms per keycode (NumLock off, NumLock on for the
// keypad), keycodes of a usual PC keyboard.
struct Keyboard
{
    static constexpr int kMin = 8;
    static constexpr int kMax = 255;
    static constexpr int kPerKeycode = 2;
    std::vector<unsigned long> keysyms =
        std::vector<unsigned long>((kMax - kMin + 1) * kPerKeycode, kNoSymbol);

    Keyboard& key(int keycode, unsigned long first, unsigned long second = kNoSymbol)
    {
        keysyms[(keycode - kMin) * kPerKeycode] = first;
        keysyms[(keycode - kMin) * kPerKeycode + 1] = second;
        return *this;
    }

    KeyMap map() const
    {
        KeyMap m;
        m.rebuild(kMin, kMax, keysyms.data(), kPerKeycode);
        return m;
    }
};

Keyboard pcKeyboard()
{
    Keyboard k;
    k.key(87, XK_KP_End, XK_KP_1).key(88, XK_KP_Down, XK_KP_2).key(89, XK_KP_Next, XK_KP_3);
    k.key(83, XK_KP_Left, XK_KP_4).key(84, XK_KP_Begin, XK_KP_5).key(85, XK_KP_Right, XK_KP_6);
    k.key(79, XK_KP_Home, XK_KP_7).key(80, XK_KP_Up, XK_KP_8).key(81, XK_KP_Prior, XK_KP_9);
    k.key(82, XK_KP_Subtract).key(119, XK_Delete).key(91, XK_KP_Delete, XK_KP_Decimal);
    k.key(90, XK_KP_Insert, XK_KP_0).key(86, XK_KP_Add).key(106, XK_KP_Divide).key(104, XK_KP_Enter);
    k.key(77, XK_Num_Lock).key(38, XK_a, XK_A).key(10, XK_1, XK_exclam).key(20, XK_minus, XK_underscore);
    k.key(22, XK_BackSpace).key(36, XK_Return).key(65, XK_space).key(110, XK_Home).key(111, XK_Up);
    return k;
}

TEST(VornaxKeyMap, EachBoundPhysicalKeyGivesItsVirtualKeyAndEveryOtherKeyNothing)
{
    const std::map<int, std::uint32_t> expected = {
        {87, 0x61}, {88, 0x62}, {89, 0x63}, {83, 0x64}, {84, 0x65},  {85, 0x66},
        {79, 0x67}, {80, 0x68}, {81, 0x69}, {82, 0x6D}, {119, 0x2E},
    };
    const KeyMap map = pcKeyboard().map();
    for (int keycode = 0; keycode < KeyMap::kKeycodeCount; ++keycode) {
        const auto it = expected.find(keycode);
        EXPECT_EQ(map.virtualKey(keycode), it == expected.end() ? 0u : it->second) << "keycode " << keycode;
    }
    EXPECT_EQ(map.virtualKey(-1), 0u);
    EXPECT_EQ(map.virtualKey(100000), 0u);
}

TEST(VornaxKeyMap, AKeypadKeyIsFoundByEitherOfItsNames)
{
    // Layouts differ in the level that carries the digit; one name is enough.
    Keyboard onlyDigits;
    onlyDigits.key(87, XK_KP_1);
    Keyboard onlyNumLockOff;
    onlyNumLockOff.key(87, XK_KP_End);
    Keyboard digitsFirst;
    digitsFirst.key(87, XK_KP_1, XK_KP_End);
    for (const Keyboard& k : {onlyDigits, onlyNumLockOff, digitsFirst})
        EXPECT_EQ(k.map().virtualKey(87), 0x61u);
}

TEST(VornaxKeyMap, RebuildingFollowsAMovedKeyAndForgetsTheOldPlace)
{
    Keyboard k = pcKeyboard();
    KeyMap map = k.map();
    k.key(79, XK_a).key(200, XK_KP_7);
    map.rebuild(Keyboard::kMin, Keyboard::kMax, k.keysyms.data(), Keyboard::kPerKeycode);
    EXPECT_EQ(map.virtualKey(79), 0u);
    EXPECT_EQ(map.virtualKey(200), 0x67u);

    map.rebuild(Keyboard::kMin, Keyboard::kMax, nullptr, 0);
    EXPECT_EQ(map.virtualKey(200), 0u);
}

// One keycode's keysyms as the core mapping lists them: group 1 levels 1 and 2, group 2 levels 1
// and 2, then group 1 levels 3 and 4.
struct KeysymRow
{
    const char* name;
    std::array<unsigned long, 6> keysyms;
    std::uint32_t expected;
};

class VornaxKeysymRows : public ::testing::TestWithParam<KeysymRow>
{
};

TEST_P(VornaxKeysymRows, OnlyTheFirstGroupsFirstTwoLevelsMakeABoardKey)
{
    constexpr int kKeycode = 38;
    std::vector<unsigned long> keysyms(6 * 3, kNoSymbol);
    std::copy(GetParam().keysyms.begin(), GetParam().keysyms.end(), keysyms.begin() + 6);
    KeyMap map;
    map.rebuild(kKeycode - 1, kKeycode + 1, keysyms.data(), 6);
    EXPECT_EQ(map.virtualKey(kKeycode), GetParam().expected);
    EXPECT_EQ(map.virtualKey(kKeycode - 1), 0u);
    EXPECT_EQ(map.virtualKey(kKeycode + 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, VornaxKeysymRows,
    ::testing::Values(
        KeysymRow{"PlainKeypad", {XK_KP_1}, 0x61}, KeysymRow{"NumLockOffName", {XK_KP_End, XK_KP_1}, 0x61},
        KeysymRow{"NumLockOffNameAlone", {XK_KP_Prior}, 0x69},
        KeysymRow{"KeypadMinus", {XK_KP_Subtract, XK_KP_Subtract}, 0x6D},
        KeysymRow{"LetterWithKeypadOnLevel3", {XK_j, XK_J, kNoSymbol, kNoSymbol, XK_KP_1, XK_KP_End}, 0},
        KeysymRow{"LetterWithKeypadInGroup2", {XK_u, XK_U, XK_KP_4, XK_KP_Left}, 0},
        KeysymRow{"LetterWithDeleteOnLevel4", {XK_k, XK_K, kNoSymbol, kNoSymbol, XK_Up, XK_Delete}, 0},
        KeysymRow{"Delete", {XK_Delete}, 0x2E},
        KeysymRow{"KeypadDeleteAndDecimal", {XK_KP_Delete, XK_KP_Decimal}, 0},
        KeysymRow{"Letter", {XK_a, XK_A}, 0}),
    [](const ::testing::TestParamInfo<KeysymRow>& info) { return std::string(info.param.name); });

// A press of a key already down is an auto-repeat, unless nothing was heard of the key for so long
// that its release must have been lost.
TEST(VornaxKeyDownTracker, AHeldKeyIsOnePressAndALostReleaseHealsItself)
{
    using vornax::KeyDownTracker;
    constexpr std::uint32_t kKey = 0x63;
    KeyDownTracker keys;
    EXPECT_TRUE(keys.press(kKey, 1000, false));
    // Auto-repeat, flagged or not, every 33 ms after 660 ms.
    EXPECT_FALSE(keys.press(kKey, 1660, true));
    for (std::uint32_t t = 1693; t < 4000; t += 33)
        EXPECT_FALSE(keys.press(kKey, t, false)) << t;
    keys.release(kKey);
    EXPECT_TRUE(keys.press(kKey, 4100, false)) << "a press after a release";

    // The release of that press never arrives. A press soon after is still a repeat; one after the
    // bound is a new press.
    EXPECT_FALSE(keys.press(kKey, 4100 + KeyDownTracker::kStaleMilliseconds - 1, false));
    EXPECT_TRUE(keys.press(kKey, 4100 + 2 * KeyDownTracker::kStaleMilliseconds, false));
    // A flagged repeat never counts as a press, however late.
    EXPECT_FALSE(keys.press(kKey, 100000, true));

    // Across the wrap of the server's millisecond clock.
    KeyDownTracker wrapping;
    EXPECT_TRUE(wrapping.press(kKey, 0xFFFFFF00u, false));
    EXPECT_FALSE(wrapping.press(kKey, 0x00000010u, false));
    EXPECT_TRUE(wrapping.press(kKey, 0x00000010u + KeyDownTracker::kStaleMilliseconds, false));

    // Another keyboard takes over: every key is up again, other keys were never affected.
    KeyDownTracker swapped;
    EXPECT_TRUE(swapped.press(kKey, 50, false));
    EXPECT_TRUE(swapped.press(0x64, 60, false));
    swapped.reset();
    EXPECT_TRUE(swapped.press(kKey, 70, false));
}

struct RecordCase
{
    std::uint32_t virtualKey;
    bool release;
    std::array<unsigned char, 12> bytes;
};

class VornaxRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(VornaxRecord, HasTheKeystrokeLayoutAndReadsBackAsItWasMeant)
{
    unsigned char out[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(vek::makeHookKeyRecord(GetParam().virtualKey, GetParam().release), out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 12),
              std::vector<unsigned char>(GetParam().bytes.begin(), GetParam().bytes.end()));

    const auto record = vek::parseHookKeyRecord(out, sizeof out);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->virtualKey, GetParam().virtualKey);
    EXPECT_EQ(record->isRelease(), GetParam().release);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VornaxRecord,
    ::testing::Values(RecordCase{0x65, false, {0, 0, 0, 0, 0x65, 0, 0, 0, 0x01, 0x00, 0x4C, 0x00}},
                      RecordCase{0x65, true, {0, 0, 0, 0, 0x65, 0, 0, 0, 0x01, 0x00, 0x4C, 0xC0}},
                      RecordCase{0x61, false, {0, 0, 0, 0, 0x61, 0, 0, 0, 0x01, 0x00, 0x4F, 0x00}},
                      RecordCase{0x6D, true, {0, 0, 0, 0, 0x6D, 0, 0, 0, 0x01, 0x00, 0x4A, 0xC0}},
                      // Delete is an extended key: bit 24.
                      RecordCase{0x2E, false, {0, 0, 0, 0, 0x2E, 0, 0, 0, 0x01, 0x00, 0x53, 0x01}},
                      RecordCase{0x2E, true, {0, 0, 0, 0, 0x2E, 0, 0, 0, 0x01, 0x00, 0x53, 0xC1}},
                      // The other keypad digits' scan codes.
                      RecordCase{0x62, false, {0, 0, 0, 0, 0x62, 0, 0, 0, 0x01, 0x00, 0x50, 0x00}},
                      RecordCase{0x63, false, {0, 0, 0, 0, 0x63, 0, 0, 0, 0x01, 0x00, 0x51, 0x00}},
                      RecordCase{0x64, false, {0, 0, 0, 0, 0x64, 0, 0, 0, 0x01, 0x00, 0x4B, 0x00}},
                      RecordCase{0x66, false, {0, 0, 0, 0, 0x66, 0, 0, 0, 0x01, 0x00, 0x4D, 0x00}},
                      RecordCase{0x67, false, {0, 0, 0, 0, 0x67, 0, 0, 0, 0x01, 0x00, 0x47, 0x00}},
                      RecordCase{0x68, false, {0, 0, 0, 0, 0x68, 0, 0, 0, 0x01, 0x00, 0x48, 0x00}},
                      RecordCase{0x69, false, {0, 0, 0, 0, 0x69, 0, 0, 0, 0x01, 0x00, 0x49, 0x00}},
                      // A key the boards do not use has no scan code in the record.
                      RecordCase{0x41, true, {0, 0, 0, 0, 0x41, 0, 0, 0, 0x01, 0x00, 0x00, 0xC0}}));

// The listener's keysym table and the record's codes are two tables over the same keys: every key the
// listener can pass on is one whose record carries a scan code and that the settings page names.
TEST(VornaxRecord, EveryBoundKeyHasAScanCodeAndAName)
{
    for (const vornax::KeyBinding& binding : vornax::kKeyBindings) {
        const HookKeyRecord record = vek::makeHookKeyRecord(binding.virtualKey, false);
        EXPECT_NE((std::uint32_t(record.keyState) >> 16) & 0xFF, 0u) << std::hex << binding.virtualKey;
        EXPECT_FALSE(vek::lastKeyText(binding.virtualKey).empty()) << std::hex << binding.virtualKey;
    }
}

} // namespace
