// The settings page's key lines: whether the desktop's keys are heard (and if not, why and what to
// do), and the last board key heard, which only ever names one of the boards' eleven keys.
#include "app/CVekDozov2Dlg.h"
#include "app/KeyListener.h"
#include "core/keys/HookKeyRecord.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/FakeKeyListener.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using vek::KeyListenerState;

constexpr const char* kNoDisplay =
    "전역 키: 꺼짐. X11 화면이 없어 게임 중에 누른 키가 들리지 않습니다. X11 데스크톱에서 실행하세요.";

// Sets or clears an environment variable for one test.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

struct StatusCase
{
    const char* name;
    KeyListenerState state;
    const char* waylandDisplay;
    const char* text;
};

class KeyStatusLine : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(KeyStatusLine, SaysWhetherKeysAreHeardAndWhatToDo)
{
    const ScopedEnv wayland("WAYLAND_DISPLAY", GetParam().waylandDisplay);
    FakeKeyListener listener(GetParam().state);
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player, &listener);
    window.OnInitDialog();
    const bool heard = GetParam().state == KeyListenerState::Listening;
    // While the keys are not heard, the line says what still works: the mouse box is ticked by default.
    EXPECT_EQ(window.help().statusText(vek::StatusLine::Keys).toStdString(),
              heard ? std::string(GetParam().text)
                    : GetParam().text + std::string(" 보드 버튼 클릭은 계속 됩니다."));
    // On and off differ by a mark and a colour, not by the words alone.
    const QLabel& label = window.help().statusLabel(vek::StatusLine::Keys);
    EXPECT_TRUE(label.text().startsWith(heard ? QStringLiteral("✔ ") : QStringLiteral("✖ ")))
        << label.text().toStdString();
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              vek::StatusLines::colourOf(heard ? vek::StatusTone::Good : vek::StatusTone::Problem));
    // The accessibility bus reads the words, without the mark.
    EXPECT_EQ(label.accessibleName(), window.help().statusText(vek::StatusLine::Keys));
}

// Without the keys, the advice names what to turn on: the boards take clicks only with "마우스 사용".
TEST(KeyStatusLine, TheAdviceFollowsTheMouseBox)
{
    FakeKeyListener listener(KeyListenerState::NoXInput);
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player, &listener);
    window.OnInitDialog();
    const auto line = [&] { return window.help().statusText(vek::StatusLine::Keys); };
    ASSERT_TRUE(window.help().mouseBox().isChecked());
    EXPECT_TRUE(line().endsWith(QStringLiteral("보드 버튼 클릭은 계속 됩니다."))) << line().toStdString();
    window.help().mouseBox().click();
    ASSERT_FALSE(window.help().mouseBox().isChecked());
    EXPECT_TRUE(line().endsWith(QStringLiteral("보드를 클릭해서 쓰려면 \"마우스 사용\"을 켜세요.")))
        << line().toStdString();
    window.help().mouseBox().click();
    EXPECT_TRUE(line().endsWith(QStringLiteral("보드 버튼 클릭은 계속 됩니다.")));
}

INSTANTIATE_TEST_SUITE_P(
    States, KeyStatusLine,
    ::testing::Values(
        StatusCase{"ListeningOnX11", KeyListenerState::Listening, nullptr,
                   "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다."},
        StatusCase{"ListeningOnAWaylandDesktop", KeyListenerState::Listening, "wayland-0",
                   "전역 키: 켜짐. Wayland 세션에서는 X11 창(게임)에 초점이 있을 때 숫자패드 키를 듣습니다."},
        StatusCase{"NoDisplay", KeyListenerState::NoDisplay, nullptr, kNoDisplay},
        StatusCase{"WaylandWithoutXWayland", KeyListenerState::NoDisplay, "wayland-0",
                   "전역 키: 꺼짐. XWayland 없이 Wayland 창으로 떠 있어 게임 중에 누른 키가 들리지 않습니다. "
                   "데스크톱 설정에서 XWayland를 켜고 QT_QPA_PLATFORM 없이 실행하세요."},
        StatusCase{"NoXInput21", KeyListenerState::NoXInput, nullptr,
                   "전역 키: 꺼짐. 이 X 서버는 다른 창에서 누른 키를 알려 주지 않습니다(XInput 2.1 없음). X "
                   "서버를 새 버전으로 올리세요."},
        StatusCase{"NoThread", KeyListenerState::NoResources, nullptr,
                   "전역 키: 꺼짐. 키를 들을 준비를 하지 못했습니다. 오버레이를 다시 시작하세요."},
        StatusCase{"ConnectionLost", KeyListenerState::ConnectionLost, nullptr,
                   "전역 키: 끊김. 화면(X 서버)과의 연결이 끊겼습니다. 오버레이를 다시 시작하세요."}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(KeyStatusLineWithTheRealListener, ANoDisplayStartSaysSo)
{
    const ScopedEnv display("DISPLAY", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    vek::VornaxKeyListener listener;
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player, &listener);
    window.OnInitDialog();
    EXPECT_EQ(listener.state(), KeyListenerState::NoDisplay);
    EXPECT_EQ(window.help().statusText(vek::StatusLine::Keys).toStdString(),
              std::string(kNoDisplay) + " 보드 버튼 클릭은 계속 됩니다.");
}

TEST(LastKeyLine, NamesOnlyPressesOfTheBoardsKeys)
{
    FakeKeyListener listener(KeyListenerState::Listening);
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player, &listener);
    window.OnInitDialog();
    const auto lastKey = [&] { return window.help().statusText(vek::StatusLine::LastKey).toStdString(); };
    const auto send = [&](std::uint32_t virtualKey, bool release) {
        unsigned char block[vek::kHookKeyRecordSize];
        vek::encodeHookKeyRecord({virtualKey, release ? std::int32_t(0xC0000001u) : 1}, block);
        listener.deliver(block, sizeof block);
    };
    EXPECT_EQ(lastKey(), "마지막 키: 없음");

    // Heard on any tab, the settings page included.
    struct Step
    {
        std::uint32_t virtualKey;
        bool release;
        const char* shown;
    };
    const Step steps[] = {
        {0x65, false, "마지막 키: 숫자패드 5"},
        {0x67, true, "마지막 키: 숫자패드 5"}, // a release names nothing
        {0x61, false, "마지막 키: 숫자패드 1"},
        {0x69, false, "마지막 키: 숫자패드 9"},
        {0x6D, false, "마지막 키: 숫자패드 -"},
        {0x2E, false, "마지막 키: Delete"},
        {0x41, false, "마지막 키: Delete"}, // not a board key: never shown
        {0x60, false, "마지막 키: Delete"}, // keypad 0 is no board key either
        {0x6E, false, "마지막 키: Delete"}, // nor the keypad's decimal key
    };
    for (const Step& step : steps) {
        send(step.virtualKey, step.release);
        EXPECT_EQ(lastKey(), step.shown) << std::hex << step.virtualKey;
    }
}

} // namespace
