#include "core/keys/KeyAction.h"

#include "core/keys/AsciiCase.h"
#include "core/keys/HookKeyRecord.h"

namespace vek {

namespace {

constexpr std::array<const char*, kKeyActionCount> kStorageKeys = {
    "Slot1", "Slot2", "Slot3", "Slot4",    "Slot5",    "Slot6",       "Slot7",
    "Slot8", "Slot9", "Reset", "MinusTen", "ShowHide", "MouseToggle",
};

} // namespace

std::string actionName(KeyAction action)
{
    switch (action) {
    case KeyAction::Reset:
        return "리셋";
    case KeyAction::MinusTen:
        return "- 10 초";
    case KeyAction::ShowHide:
        return "보이기/숨기기";
    case KeyAction::ClickThrough:
        return "클릭 통과";
    default:
        return std::to_string(actionIndex(action) + 1) + "번 키";
    }
}

const char* actionStorageKey(KeyAction action)
{
    return kStorageKeys[actionIndex(action)];
}

std::optional<KeyAction> actionOfStorageKey(const std::string& key)
{
    for (KeyAction action : kKeyActions) {
        if (equalsIgnoringAsciiCase(key, actionStorageKey(action)))
            return action;
    }
    return std::nullopt;
}

std::uint32_t actionVirtualKey(KeyAction action)
{
    switch (action) {
    case KeyAction::Reset:
        return vk::kDelete;
    case KeyAction::MinusTen:
        return vk::kSubtract;
    case KeyAction::ShowHide:
        return vk::kShowHide;
    case KeyAction::ClickThrough:
        return vk::kClickThrough;
    default:
        return vk::kNumpad1 + std::uint32_t(actionIndex(action));
    }
}

std::optional<KeyAction> actionOfVirtualKey(std::uint32_t virtualKey)
{
    for (KeyAction action : kKeyActions) {
        if (actionVirtualKey(action) == virtualKey)
            return action;
    }
    return std::nullopt;
}

} // namespace vek
