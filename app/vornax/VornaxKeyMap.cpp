#include "app/vornax/VornaxKeyMap.h"

#include <X11/keysym.h>
#include <algorithm>

namespace vornax {

const std::array<KeyBinding, 20> kKeyBindings = {{
    {XK_KP_1, kVkNumpad1 + 0, 0x4F, false},     {XK_KP_End, kVkNumpad1 + 0, 0x4F, false},
    {XK_KP_2, kVkNumpad1 + 1, 0x50, false},     {XK_KP_Down, kVkNumpad1 + 1, 0x50, false},
    {XK_KP_3, kVkNumpad1 + 2, 0x51, false},     {XK_KP_Next, kVkNumpad1 + 2, 0x51, false},
    {XK_KP_4, kVkNumpad1 + 3, 0x4B, false},     {XK_KP_Left, kVkNumpad1 + 3, 0x4B, false},
    {XK_KP_5, kVkNumpad1 + 4, 0x4C, false},     {XK_KP_Begin, kVkNumpad1 + 4, 0x4C, false},
    {XK_KP_6, kVkNumpad1 + 5, 0x4D, false},     {XK_KP_Right, kVkNumpad1 + 5, 0x4D, false},
    {XK_KP_7, kVkNumpad1 + 6, 0x47, false},     {XK_KP_Home, kVkNumpad1 + 6, 0x47, false},
    {XK_KP_8, kVkNumpad1 + 7, 0x48, false},     {XK_KP_Up, kVkNumpad1 + 7, 0x48, false},
    {XK_KP_9, kVkNumpad1 + 8, 0x49, false},     {XK_KP_Prior, kVkNumpad1 + 8, 0x49, false},
    {XK_KP_Subtract, kVkSubtract, 0x4A, false}, {XK_Delete, kVkDelete, 0x53, true},
}};

namespace {

std::uint32_t boundVirtualKey(unsigned long keysym)
{
    for (const KeyBinding& b : kKeyBindings) {
        if (b.keysym == keysym)
            return b.virtualKey;
    }
    return 0;
}

void putLittleEndian32(std::uint32_t value, unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

void KeyMap::rebuild(int minKeycode, int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode)
{
    m_virtualKeys.fill(0);
    if (keysyms == nullptr || keysymsPerKeycode <= 0)
        return;
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        if (keycode < 0 || keycode >= kKeycodeCount)
            continue;
        const unsigned long* syms =
            keysyms + std::size_t(keycode - minKeycode) * std::size_t(keysymsPerKeycode);
        const int levels = std::min(keysymsPerKeycode, 2);
        for (int level = 0; level < levels && m_virtualKeys[std::size_t(keycode)] == 0; ++level)
            m_virtualKeys[std::size_t(keycode)] = boundVirtualKey(syms[level]);
    }
}

std::uint32_t KeyMap::virtualKey(int keycode) const
{
    return keycode >= 0 && keycode < kKeycodeCount ? m_virtualKeys[std::size_t(keycode)] : 0;
}

const KeyBinding* KeyMap::binding(std::uint32_t virtualKey)
{
    for (const KeyBinding& b : kKeyBindings) {
        if (b.virtualKey == virtualKey)
            return &b;
    }
    return nullptr;
}

bool KeyDownTracker::press(std::uint32_t virtualKey, std::uint32_t timeMs, bool repeat)
{
    Down& key = m_keys[virtualKey & 0xFF];
    // Unsigned difference: right across the wrap of the server's clock.
    const bool stale = key.down && timeMs - key.lastHeardMs >= kStaleMilliseconds;
    const bool fresh = !repeat && (!key.down || stale);
    key.down = true;
    key.lastHeardMs = timeMs;
    return fresh;
}

void KeyDownTracker::release(std::uint32_t virtualKey)
{
    m_keys[virtualKey & 0xFF].down = false;
}

void KeyDownTracker::reset()
{
    m_keys.fill(Down{});
}

void encodeRecord(std::uint32_t virtualKey, bool release, unsigned char (&out)[kRecordSize])
{
    std::uint32_t keystroke = 1; // repeat count
    if (const KeyBinding* b = KeyMap::binding(virtualKey)) {
        keystroke |= std::uint32_t(b->scanCode) << 16;
        if (b->extended)
            keystroke |= 1u << 24;
    }
    if (release)
        keystroke |= 3u << 30; // previous state down, transition up
    putLittleEndian32(0, out);
    putLittleEndian32(virtualKey, out + 4);
    putLittleEndian32(keystroke, out + 8);
}

} // namespace vornax
