#include "platform/x11/vornax/VornaxKeyMap.h"

#include "core/keys/HookKeyRecord.h"
#include "platform/x11/vornax/Vornax.h"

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

std::vector<Binding> defaultBindings()
{
    // One binding per virtual key, with the keysyms of its table rows, in the table's order.
    std::vector<Binding> bindings;
    for (const KeyBinding& row : kKeyBindings) {
        auto same = std::find_if(bindings.begin(), bindings.end(),
                                 [&](const Binding& b) { return b.virtualKey == row.virtualKey; });
        if (same == bindings.end()) {
            bindings.push_back(Binding{row.virtualKey, 0, {row.keysym, 0}, VORNAX_MOD_ANY});
        } else {
            same->keysyms[1] = row.keysym;
        }
    }
    return bindings;
}

KeyMap::KeyMap() : m_bindings(defaultBindings()) {}

void KeyMap::setBindings(std::vector<Binding> bindings)
{
    m_bindings = std::move(bindings);
}

void KeyMap::rebuild(int minKeycode, int maxKeycode, const unsigned long* keysyms, int keysymsPerKeycode)
{
    for (auto& row : m_virtualKeys)
        row.fill(0);
    m_bound.fill(false);
    const auto put = [this](int keycode, unsigned modifiers, std::uint32_t virtualKey) {
        const unsigned set = modifiers == VORNAX_MOD_ANY ? kAnyModifiers : modifiers % kModifierSets;
        std::uint32_t& slot = m_virtualKeys[std::size_t(keycode)][set];
        if (slot == 0)
            slot = virtualKey;
        m_bound[std::size_t(keycode)] = true;
    };
    // Keycodes given outright go first: they do not depend on the mapping.
    for (const Binding& b : m_bindings) {
        if (b.keycode > 0 && b.keycode < kKeycodeCount)
            put(b.keycode, b.modifiers, b.virtualKey);
    }
    if (keysyms == nullptr || keysymsPerKeycode <= 0)
        return;
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        if (keycode < 0 || keycode >= kKeycodeCount)
            continue;
        const unsigned long* syms =
            keysyms + std::size_t(keycode - minKeycode) * std::size_t(keysymsPerKeycode);
        const int levels = std::min(keysymsPerKeycode, 2);
        for (int level = 0; level < levels; ++level) {
            if (syms[level] == 0)
                continue;
            for (const Binding& b : m_bindings) {
                if (b.keycode == 0 && (b.keysyms[0] == syms[level] || b.keysyms[1] == syms[level]))
                    put(keycode, b.modifiers, b.virtualKey);
            }
        }
    }
}

std::uint32_t KeyMap::match(int keycode, int modifiers) const
{
    if (keycode < 0 || keycode >= kKeycodeCount)
        return 0;
    const auto& sets = m_virtualKeys[std::size_t(keycode)];
    if (modifiers >= 0 && unsigned(modifiers) < kModifierSets && sets[std::size_t(modifiers)] != 0)
        return sets[std::size_t(modifiers)];
    return sets[kAnyModifiers];
}

bool KeyMap::isBound(int keycode) const
{
    return keycode >= 0 && keycode < kKeycodeCount && m_bound[std::size_t(keycode)];
}

bool KeyDownTracker::press(std::uint32_t keyNumber, std::uint32_t timeMs, bool repeat)
{
    Down& key = m_keys[keyNumber & 0xFF];
    // Unsigned difference: right across the wrap of the server's clock.
    const bool stale = key.down && timeMs - key.lastHeardMs >= kStaleMilliseconds;
    const bool fresh = !repeat && (!key.down || stale);
    key.down = true;
    key.lastHeardMs = timeMs;
    return fresh;
}

void KeyDownTracker::release(std::uint32_t key)
{
    m_keys[key & 0xFF].down = false;
}

void KeyDownTracker::reset()
{
    m_keys.fill(Down{});
}

} // namespace vornax
