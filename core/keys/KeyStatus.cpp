#include "core/keys/KeyStatus.h"

#include "core/keys/KeyAction.h"
#include "core/keys/KeyLabel.h"

namespace vek {

std::string keyStatusText(KeyListenerState state, bool waylandSession)
{
    switch (state) {
    case KeyListenerState::Listening:
        return waylandSession
                   ? "전역 키: 켜짐. Wayland 세션에서는 X11 창(게임)에 초점이 있을 때 숫자패드 키를 듣습니다."
                   : "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다.";
    case KeyListenerState::NoDisplay:
        return waylandSession ? "전역 키: 꺼짐. XWayland 없이 Wayland에서 실행 중입니다. XWayland를 켜고 "
                                "QT_QPA_PLATFORM=xcb로 실행하세요."
                              : "전역 키: 꺼짐. X 디스플레이가 없습니다. X11 데스크톱에서 실행하세요.";
    case KeyListenerState::NoXInput:
        return "전역 키: 꺼짐. X 서버에 XInput 2.1 이상이 없습니다. X 서버를 업데이트하세요.";
    case KeyListenerState::NoResources:
        return "전역 키: 꺼짐. 키를 들을 스레드를 시작하지 못했습니다. 오버레이를 다시 시작하세요.";
    case KeyListenerState::ConnectionLost:
        return "전역 키: 끊김. X 서버와의 연결이 끊겼습니다. 오버레이를 다시 시작하세요.";
    case KeyListenerState::NotInstalled:
        break;
    }
    return "전역 키: 꺼짐.";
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

std::string noLastKeyText()
{
    return "마지막 키: 없음";
}

} // namespace vek
