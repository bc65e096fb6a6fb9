#include "core/keys/KeyStatus.h"

#include "core/keys/KeyAction.h"
#include "core/keys/KeyLabel.h"

#include <optional>
#include <vector>

namespace vek {

std::string keyStatusText(KeyListenerState state, bool waylandSession, const std::string& slotKeys)
{
    switch (state) {
    case KeyListenerState::Listening:
        if (slotKeys.empty())
            return "전역 키: 켜짐. 보드 키가 하나도 없습니다. \"키 설정\"에서 정하세요.";
        return waylandSession ? "전역 키: 켜짐. Wayland 세션에서는 X11 창(게임)에 초점이 있을 때 " +
                                    slotKeys + " 키를 듣습니다."
                              : "전역 키: 켜짐. 게임 창에 초점이 있어도 " + slotKeys + " 키를 듣습니다.";
    case KeyListenerState::NoDisplay:
        return waylandSession
                   ? "전역 키: 꺼짐. XWayland 없이 Wayland 창으로 떠 있어 게임 중에 누른 키가 들리지 "
                     "않습니다. 데스크톱 설정에서 XWayland를 켜고 QT_QPA_PLATFORM 없이 실행하세요."
                   : "전역 키: 꺼짐. X11 화면이 없어 게임 중에 누른 키가 들리지 않습니다. X11 "
                     "데스크톱에서 실행하세요.";
    case KeyListenerState::NoXInput:
        return "전역 키: 꺼짐. 이 X 서버는 다른 창에서 누른 키를 알려 주지 않습니다(XInput 2.1 없음). X "
               "서버를 "
               "새 버전으로 올리세요.";
    case KeyListenerState::NoResources:
        return "전역 키: 꺼짐. 키를 들을 준비를 하지 못했습니다. 오버레이를 다시 시작하세요.";
    case KeyListenerState::ConnectionLost:
        return "전역 키: 끊김. 화면(X 서버)과의 연결이 끊겼습니다. 오버레이를 다시 시작하세요.";
    case KeyListenerState::NotInstalled:
        break;
    }
    return "전역 키: 꺼짐.";
}

std::string slotKeysName(const KeyBindings& bindings, const KeyboardMap* layout)
{
    std::vector<std::string> bound;
    bool keypad = true;
    std::optional<std::string> stem; // what every label has before its last digit, while they all run 1 to 9
    for (int number = 1; number <= 9; ++number) {
        const KeyAction slot = slotAction(number);
        keypad = keypad && bindings.isDefault(slot);
        if (!bindings.binding(slot).isBound()) {
            stem = std::nullopt; // a gap ends the run
            continue;
        }
        const std::string label = keyLabel(bindings.binding(slot), layout);
        bound.push_back(label);
        const std::string digit = std::to_string(number);
        const bool endsInDigit = label.size() > digit.size() &&
                                 label.compare(label.size() - digit.size(), digit.size(), digit) == 0;
        const std::string before = endsInDigit ? label.substr(0, label.size() - digit.size()) : std::string();
        if (number == 1)
            stem = endsInDigit ? std::optional(before) : std::nullopt;
        else if (!endsInDigit || stem != before)
            stem = std::nullopt;
    }
    if (keypad)
        return "숫자패드";
    if (stem && bound.size() == 9)
        return *stem + "1~9";
    std::string names;
    for (const std::string& label : bound)
        names += (names.empty() ? "" : ", ") + label;
    return names;
}

std::string slotKeyLine(KeyAction slot, const KeyBindings& bindings, const KeyboardMap* layout)
{
    if (bindings.isDefault(slot))
        return {};
    const KeyBinding& binding = bindings.binding(slot);
    return "[" + (binding.isBound() ? keyLabel(binding, layout) : std::string("키 없음")) + "]";
}

std::string lastKeyText(std::uint32_t virtualKey, const KeyBindings& bindings, const KeyboardMap* layout)
{
    const std::optional<KeyAction> action = actionOfVirtualKey(virtualKey);
    if (!action || !bindings.binding(*action).isBound())
        return {};
    return "마지막 키: " + keyLabel(bindings.binding(*action), layout);
}

std::string lastKeyText(std::uint32_t virtualKey)
{
    return lastKeyText(virtualKey, KeyBindings(), nullptr);
}

std::string withoutKeysText(bool mouseOn)
{
    return mouseOn ? "보드 버튼 클릭은 계속 됩니다." : "보드를 클릭해서 쓰려면 \"마우스 사용\"을 켜세요.";
}

std::string noLastKeyText()
{
    return "마지막 키: 없음";
}

} // namespace vek
