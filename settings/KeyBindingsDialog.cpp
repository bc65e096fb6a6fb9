#include "settings/KeyBindingsDialog.h"

#include "core/keys/KeyLabel.h"
#include "widgets/DialogUnits.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStringList>
#include <QVBoxLayout>

namespace vek {

namespace {

constexpr int kPointSize = 9;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The modifiers of a binding held with a key event. Qt names Super "Meta" on X11; lock keys are no
// modifiers to it either.
std::uint8_t bindingModifiers(Qt::KeyboardModifiers held)
{
    std::uint8_t bits = 0;
    if (held & Qt::ControlModifier)
        bits |= kModCtrl;
    if (held & Qt::AltModifier)
        bits |= kModAlt;
    if (held & Qt::ShiftModifier)
        bits |= kModShift;
    if (held & Qt::MetaModifier)
        bits |= kModSuper;
    return bits;
}

// A key that is only a modifier or a lock, by Qt's name for it: the layout may lack the key (a
// keyboard with keys the server's map does not name), Qt still knows what it does.
bool isModifierOrLock(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool isEnterKey(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && !event.isAutoRepeat() &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QString waitingText()
{
    return QStringLiteral("새 키나 조합을 누르세요. Esc를 누르면 그대로 둡니다.");
}

} // namespace

struct KeyBindingsDialog::Row
{
    Row(QWidget* parent) : name(parent), key(parent), clear(QStringLiteral("지우기"), parent) {}

    QLabel name;
    QPushButton key;
    QPushButton clear;
};

KeyBindingsDialog::KeyBindingsDialog(const KeyBindings& bindings, const KeyboardMap& layout, QWidget* parent)
    : QDialog(parent), m_bindings(bindings), m_layout(layout),
      m_keypad(text(presetName(KeyPreset::Keypad)), this),
      m_noKeypad(text(presetName(KeyPreset::NoKeypad)), this), m_note(this),
      m_ok(QStringLiteral("확인"), this), m_cancel(QStringLiteral("취소"), this)
{
    setObjectName(QStringLiteral("KeyBindingsDialog"));
    setWindowTitle(QStringLiteral("키 설정"));
    setFont(dialogFont(kPointSize));
    const DialogUnits units(font());

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(units.x(4));
    rows->setVerticalSpacing(units.y(2));
    // Created, and so reached by Tab, top to bottom and left to right.
    for (KeyAction action : kKeyActions) {
        auto& r = m_rows[actionIndex(action)];
        r = std::make_unique<Row>(this);
        const QString name = text(actionName(action));
        r->name.setText(name);
        r->name.setBuddy(&r->key);
        r->key.setMinimumWidth(units.x(90));
        r->key.setAutoDefault(false);
        r->clear.setAccessibleName(name + QStringLiteral(" 지우기"));
        r->clear.setAutoDefault(false);
        r->key.installEventFilter(this);
        const int line = int(actionIndex(action));
        rows->addWidget(&r->name, line, 0);
        rows->addWidget(&r->key, line, 1);
        rows->addWidget(&r->clear, line, 2);
        connect(&r->key, &QPushButton::clicked, this, [this, action] { startCapture(action); });
        connect(&r->clear, &QPushButton::clicked, this, [this, action] {
            endCapture();
            m_bindings.unbind(action);
            showRow(action);
            m_note.clear();
        });
        showRow(action);
    }

    auto* presets = new QHBoxLayout;
    for (QPushButton* preset : {&m_keypad, &m_noKeypad}) {
        preset->setAutoDefault(false);
        presets->addWidget(preset);
    }
    presets->addStretch();
    connect(&m_keypad, &QPushButton::clicked, this, [this] { applyPreset(KeyPreset::Keypad); });
    connect(&m_noKeypad, &QPushButton::clicked, this, [this] { applyPreset(KeyPreset::NoKeypad); });

    m_note.setWordWrap(true);
    m_note.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note.setMinimumHeight(units.y(20));
    m_note.setFixedWidth(units.x(200));

    auto* ends = new QHBoxLayout;
    ends->addStretch();
    ends->addWidget(&m_ok);
    ends->addWidget(&m_cancel);
    m_ok.setDefault(true);
    m_cancel.setAutoDefault(false);
    connect(&m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addLayout(rows);
    all->addSpacing(units.y(4));
    all->addLayout(presets);
    all->addWidget(&m_note);
    all->addLayout(ends);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

KeyBindingsDialog::~KeyBindingsDialog()
{
    // The rows go one by one; none of their last events is a key for a row that waits.
    m_capturing.reset();
    for (auto& r : m_rows)
        r->key.removeEventFilter(this);
}

KeyBindingsDialog::Row& KeyBindingsDialog::row(KeyAction action)
{
    return *m_rows[actionIndex(action)];
}

QPushButton& KeyBindingsDialog::keyButton(KeyAction action)
{
    return row(action).key;
}

QPushButton& KeyBindingsDialog::clearButton(KeyAction action)
{
    return row(action).clear;
}

QPushButton& KeyBindingsDialog::presetButton(KeyPreset preset)
{
    return preset == KeyPreset::Keypad ? m_keypad : m_noKeypad;
}

void KeyBindingsDialog::showRow(KeyAction action)
{
    Row& r = row(action);
    const bool waiting = m_capturing == action;
    const QString key =
        waiting ? QStringLiteral("키를 누르세요…") : text(keyLabel(m_bindings.binding(action), &m_layout));
    r.key.setText(key);
    // Read out as the row says it: "3번 키: 숫자패드 3".
    r.key.setAccessibleName(r.name.text() + QStringLiteral(": ") + key);
}

void KeyBindingsDialog::startCapture(KeyAction action)
{
    const std::optional<KeyAction> before = m_capturing;
    m_capturing = action;
    if (before && *before != action)
        showRow(*before);
    showRow(action);
    m_note.setText(waitingText());
    // The row's key has the focus while it waits, so every key pressed comes to its filter.
    row(action).key.setFocus(Qt::OtherFocusReason);
}

void KeyBindingsDialog::endCapture()
{
    if (!m_capturing)
        return;
    const KeyAction action = *m_capturing;
    m_capturing.reset();
    showRow(action);
    if (m_note.text() == waitingText())
        m_note.clear();
}

bool KeyBindingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_capturing) {
        // Enter on a row's key presses that key, as Space does: the row waits. It never reaches the
        // dialog, whose default button would apply the keys chosen so far.
        if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<const QKeyEvent&>(*event))) {
            for (KeyAction action : kKeyActions) {
                if (watched == &row(action).key) {
                    startCapture(action);
                    return true;
                }
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched != &row(*m_capturing).key)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key is the row's while it waits: no shortcut, Tab or default button takes one.
        event->accept();
        return true;
    case QEvent::KeyPress:
        takeKey(static_cast<const QKeyEvent&>(*event));
        return true;
    case QEvent::KeyRelease:
        return true;
    case QEvent::FocusOut:
        // The player went elsewhere (a click on another control, another window): the row stays as it was.
        endCapture();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void KeyBindingsDialog::takeKey(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    const std::uint8_t modifiers = bindingModifiers(event.modifiers());
    if (event.key() == Qt::Key_Escape && modifiers == 0) {
        endCapture();
        return;
    }
    // The X keycode, as the listener sees the key. A key without one (made up by a program) cannot be
    // bound; neither can a modifier or lock key alone: the wait goes on for the key pressed with it.
    const quint32 keycode = event.nativeScanCode();
    if (keycode < quint32(KeyBinding::kMinKeycode) || keycode > quint32(KeyBinding::kMaxKeycode) ||
        isModifierOrLock(event.key()) || isModifierKey(m_layout, int(keycode)))
        return;
    // AltGr makes a key another key; no binding is pressed while it is held.
    if (event.modifiers() & Qt::GroupSwitchModifier)
        return;
    const KeyAction action = *m_capturing;
    endCapture();
    bindRow(action, capturedBinding(int(keycode), modifiers, m_layout));
}

void KeyBindingsDialog::bindRow(KeyAction action, const KeyBinding& binding)
{
    if (const std::optional<KeyAction> other = m_bindings.bind(action, binding, &m_layout)) {
        m_note.setText(text(conflictText(*other)));
        return;
    }
    showRow(action);
    m_note.setText(typesInTheGame(binding, m_layout) ? text(typingKeyWarning()) : QString());
}

void KeyBindingsDialog::applyPreset(KeyPreset preset)
{
    endCapture();
    const PresetApplied applied = vek::applyPreset(m_bindings, preset, m_layout);
    m_bindings = applied.bindings;
    for (KeyAction action : kKeyActions)
        showRow(action);
    QStringList lost;
    for (const PresetDisplaced& displaced : applied.displaced)
        lost.append(text(displacedText(displaced)));
    m_note.setText(lost.join(QLatin1Char(' ')));
}

} // namespace vek
