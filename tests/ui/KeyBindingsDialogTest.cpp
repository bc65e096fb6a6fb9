// The key dialog: its rows, capturing a key or combination from its own key events (Esc, Enter, a lone
// modifier, lock keys, keys that Qt would otherwise use for itself), refusals and warnings, the presets
// and the toggles they leave, and what "확인" and "취소" leave. Keys are sent as the X11 platform delivers
// them: Qt's key, its modifiers and the X keycode as the native scan code.
#include "settings/KeyBindingsDialog.h"

#include "core/keys/KeyLabel.h"
#include "tests/keys/FakeKeyboards.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using vek::KeyAction;
using vek::KeyBinding;
using vek::KeyBindings;
using vek::KeyPreset;
using vek::StandardKey;

constexpr std::uint8_t kCtrlAlt = vek::kModCtrl | vek::kModAlt;

// One key press as the X11 platform hands it to the dialog.
struct Press
{
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 keycode;
    bool autoRepeat = false;
};

// Keycodes of the US layout in tests/keys/FakeKeyboards.h.
const Press kCtrl{Qt::Key_Control, Qt::ControlModifier, 37};
const Press kAltAfterCtrl{Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier, 64};
const Press kShift{Qt::Key_Shift, Qt::ShiftModifier, 50};
const Press kSuper{Qt::Key_Super_L, Qt::MetaModifier, 133};
const Press kCapsLock{Qt::Key_CapsLock, Qt::NoModifier, 66};
const Press kNumLock{Qt::Key_NumLock, Qt::NoModifier, 77};
const Press kEscape{Qt::Key_Escape, Qt::NoModifier, 9};

void press(QWidget& target, const Press& p)
{
    QKeyEvent down(QEvent::KeyPress, p.key, p.modifiers, p.keycode, 0, 0, QString(), p.autoRepeat);
    QApplication::sendEvent(&target, &down);
    QKeyEvent up(QEvent::KeyRelease, p.key, p.modifiers, p.keycode, 0, 0, QString(), p.autoRepeat);
    QApplication::sendEvent(&target, &up);
}

QString waiting()
{
    return QStringLiteral("새 키나 조합을 누르세요. Esc를 누르면 그대로 둡니다.");
}

struct CaptureCase
{
    const char* name;
    KeyAction row;
    std::vector<Press> presses;
    KeyBinding expected;
    QString note;
    bool stillWaiting = false;
};

class KeyDialogCapture : public ::testing::TestWithParam<CaptureCase>
{
};

TEST_P(KeyDialogCapture, TakesTheKeyOrCombinationPressedOnTheRow)
{
    const vek::KeysymTable us = keytest::usLayout();
    vek::KeyBindingsDialog dialog(KeyBindings(), us);
    dialog.show();
    dialog.keyButton(GetParam().row).click();
    ASSERT_EQ(dialog.capturing(), GetParam().row);
    EXPECT_EQ(dialog.noteLabel().text(), waiting());
    EXPECT_EQ(dialog.keyButton(GetParam().row).text(), QStringLiteral("키를 누르세요…"));

    for (const Press& p : GetParam().presses)
        press(dialog.keyButton(GetParam().row), p);

    EXPECT_EQ(dialog.bindings().binding(GetParam().row), GetParam().expected);
    EXPECT_EQ(dialog.noteLabel().text(), GetParam().note);
    EXPECT_EQ(dialog.capturing().has_value(), GetParam().stillWaiting);
    // The other rows are as they were, and nothing a key could do ended the dialog.
    for (KeyAction action : vek::kKeyActions) {
        if (action != GetParam().row) {
            EXPECT_TRUE(dialog.bindings().isDefault(action)) << vek::actionName(action);
        }
    }
    EXPECT_TRUE(dialog.isVisible());
    if (!GetParam().stillWaiting) {
        const QString label = QString::fromStdString(vek::keyLabel(GetParam().expected, &us));
        EXPECT_EQ(dialog.keyButton(GetParam().row).text(), label);
        EXPECT_EQ(dialog.keyButton(GetParam().row).accessibleName(),
                  QString::fromStdString(vek::actionName(GetParam().row)) + QStringLiteral(": ") + label);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDialogCapture,
    ::testing::Values(
        // Ctrl, then Alt, then 3: the modifiers alone are waited past.
        CaptureCase{"CtrlAltThree",
                    KeyAction::Slot3,
                    {kCtrl, kAltAfterCtrl, {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier, 12}},
                    KeyBinding::physical(12, kCtrlAlt),
                    QString()},
        CaptureCase{"LoneModifiersBindNothing",
                    KeyAction::Slot3,
                    {kShift, kCtrl, kAltAfterCtrl, kSuper},
                    KeyBinding::standardKey(StandardKey::Keypad3),
                    waiting(),
                    true},
        // Caps Lock pressed and held, then F7: a lock key is no key of its own and no modifier.
        CaptureCase{"CapsLockHeldThenF7",
                    KeyAction::ShowHide,
                    {kCapsLock, {Qt::Key_F7, Qt::NoModifier, 73}},
                    KeyBinding::physical(73),
                    QString()},
        CaptureCase{"NumLockThenKeypadZero",
                    KeyAction::ClickThrough,
                    {kNumLock, {Qt::Key_0, Qt::KeypadModifier, 90}},
                    KeyBinding::physical(90),
                    QString()},
        CaptureCase{"EscGivesUpTheRow",
                    KeyAction::Slot3,
                    {kEscape},
                    KeyBinding::standardKey(StandardKey::Keypad3),
                    QString()},
        // Keys Qt would take for itself while no row waits are keys like any other.
        CaptureCase{"TabIsAKey",
                    KeyAction::ShowHide,
                    {{Qt::Key_Tab, Qt::NoModifier, 23}},
                    KeyBinding::physical(23),
                    QString()},
        CaptureCase{"ShiftEscIsACombination",
                    KeyAction::ShowHide,
                    {kShift, {Qt::Key_Escape, Qt::ShiftModifier, 9}},
                    KeyBinding::physical(9, vek::kModShift),
                    QString()},
        CaptureCase{"SuperF7",
                    KeyAction::ShowHide,
                    {kSuper, {Qt::Key_F7, Qt::MetaModifier, 73}},
                    KeyBinding::physical(73, vek::kModSuper),
                    QString()},
        // A keypad key is kept as the standard key, so it works as the defaults do.
        CaptureCase{"ShiftKeypadThree",
                    KeyAction::Slot3,
                    {kShift, {Qt::Key_PageDown, Qt::ShiftModifier | Qt::KeypadModifier, 89}},
                    KeyBinding::standardKey(StandardKey::Keypad3, vek::kModShift),
                    QString()},
        CaptureCase{"AnAutoRepeatIsNoPress",
                    KeyAction::ShowHide,
                    {{Qt::Key_F7, Qt::NoModifier, 73, true}},
                    KeyBinding::none(),
                    waiting(),
                    true},
        CaptureCase{"AKeyWithoutKeycodeIsNoPress",
                    KeyAction::ShowHide,
                    {{Qt::Key_F7, Qt::NoModifier, 0}},
                    KeyBinding::none(),
                    waiting(),
                    true},
        CaptureCase{"AltGrMakesNoBinding",
                    KeyAction::ShowHide,
                    {{Qt::Key_AltGr, Qt::NoModifier, 108}, {Qt::Key_1, Qt::GroupSwitchModifier, 10}},
                    KeyBinding::none(),
                    waiting(),
                    true},
        CaptureCase{"APlainLetterIsTakenWithAWarning",
                    KeyAction::ShowHide,
                    {{Qt::Key_A, Qt::NoModifier, 38}},
                    KeyBinding::physical(38),
                    QString::fromStdString(vek::typingKeyWarning())},
        CaptureCase{"AnotherActionsKeyIsRefusedAndNamed",
                    KeyAction::Slot1,
                    {{Qt::Key_Down, Qt::KeypadModifier, 88}},
                    KeyBinding::standardKey(StandardKey::Keypad1),
                    QString::fromStdString(vek::conflictText(KeyAction::Slot2))}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST(KeyDialog, EveryRowShowsItsKeyAndEveryControlHasAnAccessibleName)
{
    const vek::KeysymTable us = keytest::usLayout();
    KeyBindings bindings;
    ASSERT_EQ(bindings.bind(KeyAction::ShowHide, KeyBinding::physical(73, vek::kModSuper), &us),
              std::nullopt);
    vek::KeyBindingsDialog dialog(bindings, us);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("키 설정"));
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot5).text(), QStringLiteral("숫자패드 5"));
    EXPECT_EQ(dialog.keyButton(KeyAction::Reset).text(), QStringLiteral("Delete"));
    EXPECT_EQ(dialog.keyButton(KeyAction::MinusTen).accessibleName(), QStringLiteral("- 10 초: 숫자패드 -"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ShowHide).text(), QStringLiteral("Super+F7"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ClickThrough).text(), QStringLiteral("없음"));
    EXPECT_EQ(dialog.clearButton(KeyAction::ClickThrough).accessibleName(),
              QStringLiteral("클릭 통과 지우기"));
    EXPECT_EQ(dialog.presetButton(KeyPreset::NoKeypad).text(), QStringLiteral("숫자패드 없음"));

    const auto buttons = dialog.findChildren<QAbstractButton*>();
    EXPECT_EQ(buttons.size(), 2 * qsizetype(vek::kKeyActionCount) + 4);
    for (QAbstractButton* button : buttons) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->text().toStdString();
    }
}

TEST(KeyDialog, PresetsReplaceEveryBindingAndARowCanBeCleared)
{
    const vek::KeysymTable us = keytest::usLayout();
    vek::KeyBindingsDialog dialog(KeyBindings(), us);
    dialog.presetButton(KeyPreset::NoKeypad).click();
    EXPECT_EQ(dialog.bindings(), vek::presetBindings(KeyPreset::NoKeypad, us));
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot3).text(), QStringLiteral("Ctrl+Alt+3"));
    EXPECT_EQ(dialog.keyButton(KeyAction::Reset).text(), QStringLiteral("Ctrl+Alt+0"));
    EXPECT_EQ(dialog.keyButton(KeyAction::MinusTen).text(), QStringLiteral("Ctrl+Alt+-"));

    dialog.clearButton(KeyAction::Slot3).click();
    EXPECT_FALSE(dialog.bindings().binding(KeyAction::Slot3).isBound());
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot3).text(), QStringLiteral("없음"));

    dialog.presetButton(KeyPreset::Keypad).click();
    EXPECT_EQ(dialog.bindings(), KeyBindings());
}

// The presets set the slot keys, "리셋" and "- 10 초"; the toggles keep the player's keys, unless a preset
// takes one, which the line then says.
TEST(KeyDialog, PresetsLeaveTheTogglesAndSayWhichKeyTheyTook)
{
    const vek::KeysymTable us = keytest::usLayout();
    KeyBindings mine;
    ASSERT_EQ(mine.bind(KeyAction::ShowHide, KeyBinding::physical(73), &us), std::nullopt);
    ASSERT_EQ(mine.bind(KeyAction::ClickThrough, KeyBinding::physical(10, kCtrlAlt), &us), std::nullopt);
    ASSERT_EQ(mine.bind(KeyAction::Slot5, KeyBinding::physical(71), &us), std::nullopt);
    vek::KeyBindingsDialog dialog(mine, us);

    dialog.presetButton(KeyPreset::NoKeypad).click();
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot1).text(), QStringLiteral("Ctrl+Alt+1"));
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot5).text(), QStringLiteral("Ctrl+Alt+5"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ShowHide).text(), QStringLiteral("F7"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ClickThrough).text(), QStringLiteral("없음"));
    EXPECT_EQ(dialog.noteLabel().text(),
              QStringLiteral("'1번 키'에 '클릭 통과'의 키를 써서 '클릭 통과'에는 키가 없습니다."));

    ASSERT_EQ(dialog.bindings().binding(KeyAction::ClickThrough), KeyBinding::none());
    dialog.keyButton(KeyAction::ClickThrough).click();
    press(dialog.keyButton(KeyAction::ClickThrough), {Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, 58});
    dialog.presetButton(KeyPreset::Keypad).click();
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot5).text(), QStringLiteral("숫자패드 5"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ShowHide).text(), QStringLiteral("F7"));
    EXPECT_EQ(dialog.keyButton(KeyAction::ClickThrough).text(), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_EQ(dialog.noteLabel().text(), QString());
}

// A key as the X11 platform hands it over, with its X keycode: to the dialog's window, which passes it to
// its focus widget.
void deliver(QWidget& window, const Press& p)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, p.key, p.modifiers, p.keycode, 0, 0);
        QApplication::sendEvent(window.windowHandle(), &key);
    }
}

// Enter on a row's key starts its wait, as Space does; while a row waits, Enter is its key. Neither
// reaches the dialog's default button "확인", which would apply the keys chosen so far.
TEST(KeyDialog, EnterIsTheRowsNeverTheDialogsDefaultButton)
{
    const vek::KeysymTable us = keytest::usLayout();
    vek::KeyBindingsDialog dialog(KeyBindings(), us);
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.presetButton(KeyPreset::NoKeypad).click();
        QWidget* const none = nullptr; // to the focus widget, as a key typed on the keyboard goes
        for (const auto& [row, enter] :
             {std::pair{KeyAction::Slot3, Press{Qt::Key_Return, Qt::NoModifier, 36}},
              std::pair{KeyAction::Slot4, Press{Qt::Key_Enter, Qt::KeypadModifier, 104}}}) {
            dialog.keyButton(row).setFocus(Qt::TabFocusReason);
            QTest::keyClick(none, Qt::Key(enter.key), enter.modifiers);
            EXPECT_EQ(dialog.capturing(), row);
            EXPECT_EQ(dialog.noteLabel().text(), waiting());
            // Qt Test's keys carry no keycode: no key to bind, and the row waits on.
            QTest::keyClick(none, Qt::Key(enter.key), enter.modifiers);
            EXPECT_EQ(dialog.capturing(), row);
            deliver(dialog, enter);
            EXPECT_EQ(dialog.capturing(), std::nullopt);
            EXPECT_EQ(dialog.bindings().binding(row), KeyBinding::physical(int(enter.keycode)))
                << vek::actionName(row);
            ASSERT_TRUE(dialog.isVisible());
        }
        EXPECT_EQ(dialog.keyButton(KeyAction::Slot3).text(), QStringLiteral("Enter"));
        ran = true;
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(ran);
}

// Waiting ends when the row's key loses the focus, and a wait on another row replaces it.
TEST(KeyDialog, AWaitEndsWithTheFocusOrAnotherRow)
{
    const vek::KeysymTable us = keytest::usLayout();
    vek::KeyBindingsDialog dialog(KeyBindings(), us);
    dialog.show();
    dialog.startCapture(KeyAction::Slot1);
    dialog.startCapture(KeyAction::Slot2);
    EXPECT_EQ(dialog.capturing(), KeyAction::Slot2);
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot1).text(), QStringLiteral("숫자패드 1"));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(&dialog.keyButton(KeyAction::Slot2), &out);
    EXPECT_EQ(dialog.capturing(), std::nullopt);
    EXPECT_EQ(dialog.keyButton(KeyAction::Slot2).text(), QStringLiteral("숫자패드 2"));
    EXPECT_EQ(dialog.noteLabel().text(), QString());
}

// "확인" accepts the edited bindings; "취소", and Esc while no row waits, reject them.
TEST(KeyDialog, OkAcceptsAndCancelOrEscRejects)
{
    const vek::KeysymTable us = keytest::usLayout();
    const auto run = [&](const std::function<void(vek::KeyBindingsDialog&)>& act) {
        vek::KeyBindingsDialog dialog(KeyBindings(), us);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.presetButton(KeyPreset::NoKeypad).click();
            act(dialog);
        });
        const int result = dialog.exec();
        EXPECT_FALSE(dialog.isVisible());
        return std::make_pair(result, dialog.bindings());
    };
    const auto ok = run([](vek::KeyBindingsDialog& d) { d.okButton().click(); });
    EXPECT_EQ(ok.first, QDialog::Accepted);
    EXPECT_EQ(ok.second, vek::presetBindings(KeyPreset::NoKeypad, us));
    EXPECT_EQ(run([](vek::KeyBindingsDialog& d) { d.cancelButton().click(); }).first, QDialog::Rejected);
    EXPECT_EQ(run([](vek::KeyBindingsDialog& d) { press(d, kEscape); }).first, QDialog::Rejected);
}

} // namespace
