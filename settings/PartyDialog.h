#pragma once

#include "settings/PartyPort.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <functional>

namespace vek {

// The "파티" dialog that "파티..." on the settings page opens: where the party's broker, name, passphrase and
// the player's nickname are written, with the party's status line and its last five events below them.
// It stays open beside the overlay; "적용" hands the fields to the page, "닫기" closes it.
class PartyDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kEventLines = 5;

    explicit PartyDialog(QWidget* parent = nullptr);

    // Fills the fields; the passphrase field is left empty, saying whether a kept key will do.
    void showOptions(const vek::PartyOptions& options, bool keyKept);
    // Called with the fields (and the passphrase, wiped afterwards) when "적용" is pressed.
    void onApply(std::function<void(const vek::PartyOptions&, std::string& passphrase)> apply);

    void setStatus(const QString& text);
    // The newest first.
    void setEvents(const QStringList& lines);

    QLineEdit& brokerField() { return m_broker; }
    QLineEdit& nameField() { return m_name; }
    QLineEdit& passphraseField() { return m_passphrase; }
    QLineEdit& nicknameField() { return m_nickname; }
    QLabel& statusLabel() { return m_status; }
    QLabel& eventLabel(int line) { return m_events[std::size_t(line)]; }
    QPushButton& applyButton() { return m_apply; }

private:
    void apply();

    QLineEdit m_broker;
    QLineEdit m_name;
    QLineEdit m_passphrase;
    QLineEdit m_nickname;
    QLabel m_status;
    std::array<QLabel, kEventLines> m_events;
    QPushButton m_apply;
    QPushButton m_close;
    std::function<void(const vek::PartyOptions&, std::string&)> m_onApply;
};

} // namespace vek
