#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vek {

// What a bound key does: the nine slot keys (혈풍사막's nine slots; 부유도 uses the first six),
// "리셋", "- 10 초", and the two window toggles, "보이기/숨기기" and "클릭 통과".
enum class KeyAction : std::uint8_t
{
    Slot1,
    Slot2,
    Slot3,
    Slot4,
    Slot5,
    Slot6,
    Slot7,
    Slot8,
    Slot9,
    Reset,
    MinusTen,
    ShowHide,
    ClickThrough,
};

constexpr std::size_t kKeyActionCount = 13;

// Every action, in the order the dialog lists them and the settings file keeps them.
constexpr std::array<KeyAction, kKeyActionCount> kKeyActions = {
    KeyAction::Slot1,    KeyAction::Slot2,    KeyAction::Slot3,        KeyAction::Slot4, KeyAction::Slot5,
    KeyAction::Slot6,    KeyAction::Slot7,    KeyAction::Slot8,        KeyAction::Slot9, KeyAction::Reset,
    KeyAction::MinusTen, KeyAction::ShowHide, KeyAction::ClickThrough,
};

constexpr std::size_t actionIndex(KeyAction action)
{
    return static_cast<std::size_t>(action);
}

// The slot action of a slot number 1 to 9.
constexpr KeyAction slotAction(int number)
{
    return static_cast<KeyAction>(number - 1);
}

// The action's name as the player reads it: "1번 키" ... "9번 키", "리셋", "- 10 초", "보이기/숨기기",
// "클릭 통과".
std::string actionName(KeyAction action);

// The action's key in the settings file: "Slot1" ... "Slot9", "Reset", "MinusTen", "ShowHide",
// "MouseToggle". "클릭 통과" keeps the key of the toggle it replaced, which switched "마우스 사용": a file
// that bound that one binds this one.
const char* actionStorageKey(KeyAction action);
// The action stored under a key, matched without regard to case (as the settings file matches keys).
std::optional<KeyAction> actionOfStorageKey(const std::string& key);

// The virtual-key code the key record carries for the action (boards/engine/HookKeyRecord.h).
std::uint32_t actionVirtualKey(KeyAction action);
// The action a record's code names, if any.
std::optional<KeyAction> actionOfVirtualKey(std::uint32_t virtualKey);

} // namespace vek
