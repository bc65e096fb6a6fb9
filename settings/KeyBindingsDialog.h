#pragma once

#include "core/keys/KeyAction.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeyboardMap.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <memory>
#include <optional>

class QKeyEvent;

namespace vek {

// "키 설정": one row per action, its name and its key; a click on a row's key (or Space or Enter on it)
// waits for the new key or combination, which the dialog takes from its own key events while it has the
// focus. The desktop's listener is never asked for it: it keeps passing on the bound keys only. While a
// row waits, every key is the row's (Enter and Tab too, never the dialog's): Esc gives up the wait, a
// modifier or lock key alone is waited past (Ctrl+Alt+3 binds at the 3), and lock keys never count as
// modifiers. A combination another action has is refused with a line that names it; a plain letter,
// digit or space is taken with a line saying the game gets it too. The row's "지우기" leaves the action
// unbound. The presets "숫자패드" and "숫자패드 없음" set the slot keys, "리셋" and "- 10 초" at once and
// leave the toggles as they are, unless the preset takes a toggle's key: the line then says so. "확인"
// accepts and "취소" (or Esc while no row waits) rejects; bindings() has the edited set.
class KeyBindingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The layout names the keys, tells a keypad key or Delete from other keys, and resolves the
    // "숫자패드 없음" preset; it must outlive the dialog.
    KeyBindingsDialog(const KeyBindings& bindings, const KeyboardMap& layout, QWidget* parent = nullptr);
    ~KeyBindingsDialog() override;

    const KeyBindings& bindings() const { return m_bindings; }
    // The row waiting for a key, if any.
    std::optional<KeyAction> capturing() const { return m_capturing; }

    // Starts the wait for a key on the row, as a click on its key does.
    void startCapture(KeyAction action);

    QPushButton& keyButton(KeyAction action);
    QPushButton& clearButton(KeyAction action);
    QPushButton& presetButton(KeyPreset preset);
    QPushButton& okButton() { return m_ok; }
    QPushButton& cancelButton() { return m_cancel; }
    // The line below the rows: what to press, a refusal, or the typing-key warning.
    QLabel& noteLabel() { return m_note; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row;

    void endCapture();
    // A key pressed while a row waits.
    void takeKey(const QKeyEvent& event);
    void bindRow(KeyAction action, const KeyBinding& binding);
    void applyPreset(KeyPreset preset);
    void showRow(KeyAction action);
    Row& row(KeyAction action);

    KeyBindings m_bindings;
    const KeyboardMap& m_layout;
    std::array<std::unique_ptr<Row>, kKeyActionCount> m_rows;
    QPushButton m_keypad;
    QPushButton m_noKeypad;
    QLabel m_note;
    QPushButton m_ok;
    QPushButton m_cancel;
    std::optional<KeyAction> m_capturing;
};

} // namespace vek
