#include "app/vornax/VornaxKeyMap.h"

#include "app/HookKeyRecord.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <map>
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
    unsigned char out[vornax::kRecordSize];
    vornax::encodeRecord(GetParam().virtualKey, GetParam().release, out);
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
                      RecordCase{0x2E, true, {0, 0, 0, 0, 0x2E, 0, 0, 0, 0x01, 0x00, 0x53, 0xC1}}));

} // namespace
