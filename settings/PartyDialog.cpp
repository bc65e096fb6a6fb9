#include "settings/PartyDialog.h"

#include "core/party/PartyMessage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A nickname travels as at most kPartyMaxNicknameBytes of UTF-8: cut at a whole character.
QString fittingNickname(const QString& text)
{
    QString fitted = text.trimmed();
    // The field's length cap counts UTF-16 units and can leave the first half of a pair at the end.
    if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
        fitted.chop(1);
    while (fitted.toUtf8().size() > qsizetype(vek::kPartyMaxNicknameBytes))
        fitted.chop(fitted.size() >= 2 && fitted.at(fitted.size() - 1).isLowSurrogate() ? 2 : 1);
    return fitted;
}

} // namespace

namespace vek {

PartyDialog::PartyDialog(QWidget* parent)
    : QDialog(parent), m_apply(QStringLiteral("적용")), m_close(QStringLiteral("닫기"))
{
    setObjectName(QStringLiteral("PartyDialog"));
    setWindowTitle(QStringLiteral("파티"));
    m_broker.setAccessibleName(QStringLiteral("브로커"));
    m_broker.setPlaceholderText(QStringLiteral("mqtts://guild.example:8883"));
    m_name.setAccessibleName(QStringLiteral("파티 이름"));
    m_passphrase.setAccessibleName(QStringLiteral("암호"));
    m_passphrase.setEchoMode(QLineEdit::Password);
    m_nickname.setAccessibleName(QStringLiteral("별명"));
    m_nickname.setMaxLength(16);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("브로커"), &m_broker);
    fields->addRow(QStringLiteral("파티 이름"), &m_name);
    fields->addRow(QStringLiteral("암호"), &m_passphrase);
    fields->addRow(QStringLiteral("별명"), &m_nickname);

    // Received nicknames reach these lines: plain text only, never markup.
    m_status.setTextFormat(Qt::PlainText);
    m_status.setWordWrap(true);
    m_status.setText(QStringLiteral("파티: 꺼짐"));
    auto* lines = new QVBoxLayout;
    lines->addWidget(&m_status);
    for (QLabel& event : m_events) {
        event.setTextFormat(Qt::PlainText);
        lines->addWidget(&event);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&m_apply);
    buttons->addWidget(&m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(lines);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(&m_apply, &QPushButton::clicked, this, &PartyDialog::apply);
    connect(&m_close, &QPushButton::clicked, this, &QDialog::close);
}

void PartyDialog::showOptions(const vek::PartyOptions& options, bool keyKept)
{
    m_broker.setText(QString::fromStdString(options.broker));
    m_name.setText(QString::fromStdString(options.name));
    m_nickname.setText(QString::fromStdString(options.nickname));
    m_passphrase.clear();
    m_passphrase.setPlaceholderText(keyKept ? QStringLiteral("(저장된 키를 씀)") : QString());
}

void PartyDialog::onApply(std::function<void(const vek::PartyOptions&, std::string&)> apply)
{
    m_onApply = std::move(apply);
}

void PartyDialog::apply()
{
    vek::PartyOptions options;
    options.broker = m_broker.text().trimmed().toStdString();
    options.name = m_name.text().trimmed().toStdString();
    options.nickname = fittingNickname(m_nickname.text()).toStdString();
    m_nickname.setText(QString::fromStdString(options.nickname));
    std::string passphrase = m_passphrase.text().toStdString();
    // The field's own copy goes first; the port wipes the one it is given.
    m_passphrase.clear();
    if (m_onApply)
        m_onApply(options, passphrase);
    std::fill(passphrase.begin(), passphrase.end(), '\0');
}

void PartyDialog::setStatus(const QString& text)
{
    m_status.setText(text);
}

void PartyDialog::setEvents(const QStringList& lines)
{
    for (int i = 0; i < kEventLines; ++i)
        m_events[std::size_t(i)].setText(i < lines.size() ? lines[i] : QString());
}

} // namespace vek
