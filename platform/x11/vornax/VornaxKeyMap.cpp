#include "platform/x11/vornax/VornaxKeyMap.h"

#include "core/keys/HookKeyRecord.h"

#include <X11/keysym.h>
#include <algorithm>

namespace vornax {

using vek::vk::kDelete;
using vek::vk::kNumpad1;
using vek::vk::kSubtract;

const std::array<KeyBinding, 20> kKeyBindings = {{
    {XK_KP_1, kNumpad1 + 0},     {XK_KP_End, kNumpad1 + 0},  {XK_KP_2, kNumpad1 + 1},
    {XK_KP_Down, kNumpad1 + 1},  {XK_KP_3, kNumpad1 + 2},    {XK_KP_Next, kNumpad1 + 2},
    {XK_KP_4, kNumpad1 + 3},     {XK_KP_Left, kNumpad1 + 3}, {XK_KP_5, kNumpad1 + 4},
    {XK_KP_Begin, kNumpad1 + 4}, {XK_KP_6, kNumpad1 + 5},    {XK_KP_Right, kNumpad1 + 5},
    {XK_KP_7, kNumpad1 + 6},     {XK_KP_Home, kNumpad1 + 6}, {XK_KP_8, kNumpad1 + 7},
    {XK_KP_Up, kNumpad1 + 7},    {XK_KP_9, kNumpad1 + 8},    {XK_KP_Prior, kNumpad1 + 8},
    {XK_KP_Subtract, kSubtract}, {XK_Delete, kDelete},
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

} // namespace vornax
