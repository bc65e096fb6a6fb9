#include "settings/CDlgHelp.h"

#include "core/ResourceIds.h"
#include "core/Version.h"
#include "core/keys/KeyStatus.h"
#include "core/settings/CPreference.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QDir>
#include <QPainter>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int kPointSize = 8;
const QColor kPaleCyan(225, 255, 255);
const QColor kWhite(255, 255, 255);
const QColor kPaleYellow(255, 236, 160);
constexpr int kStatusPointSize = 7;
constexpr std::int32_t kMinOpacity = 30;
constexpr std::int32_t kMaxOpacity = 100;

// Text straight on the background picture, in the given colour.
void colourOnPicture(QWidget& control, const QColor& colour)
{
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, colour);
    control.setPalette(palette);
    control.setAutoFillBackground(false);
}

} // namespace

CDlgHelp::CDlgHelp(vek::AlarmPlayer& alarm)
    : m_chkBackground(QStringLiteral("배경 투명"), this), m_chkAlarm(QStringLiteral("알람 On/Off"), this),
      m_cmbSound(this), m_lblSound(QStringLiteral("알람 소리"), this),
      m_lblVersion(QStringLiteral("Ver " VEK_VERSION), this),
      m_lblMaker(QStringLiteral("제작자 : Morvane"), this), m_btnSave(QStringLiteral("설정 저장"), this),
      m_lblOpacity(QStringLiteral("투명도"), this), m_sldOpacity(Qt::Horizontal, this),
      m_chkMostTop(QStringLiteral("항상 위로"), this), m_btnManual(QStringLiteral("사용법"), this),
      m_btnPreview(QStringLiteral("듣기"), this), m_chkMouse(QStringLiteral("마우스 사용"), this),
      m_chkParty(QStringLiteral("파티 공유"), this), m_btnParty(QStringLiteral("파티..."), this),
      m_lblParty(this), m_lblKeys(this), m_lblLastKey(this), m_lblPlace(this), m_lblFile(this),
      m_alarmPlayer(alarm)
{
    setObjectName(QStringLiteral("CDlgHelp"));
    m_background.setPicture(vek::loadBitmap(vek::res::kBitmapSettings));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_sldOpacity.setAccessibleName(QStringLiteral("투명도"));
    m_cmbSound.setAccessibleName(QStringLiteral("알람 소리"));
    m_sldOpacity.setTickPosition(QSlider::NoTicks);
}

void CDlgHelp::Create(QWidget* parent, vek::OptionPort* options, CPreference* preference)
{
    setParent(parent);
    m_window = options;
    m_pPreference = preference;
    m_dlgManual.setParent(window(), m_dlgManual.windowFlags());
    m_dlgParty.setParent(window(), m_dlgParty.windowFlags());
    OnInitDialog();
}

void CDlgHelp::OnInitDialog()
{
    // Controls at their places in dialog units, tab order as listed.
    setFont(vek::dialogFont(kPointSize));
    const vek::DialogUnits units(font());
    m_chkBackground.setGeometry(units.rect(40, 65, 50, 10));
    m_chkAlarm.setGeometry(units.rect(40, 95, 57, 10));
    // A drop-down list's template height includes its open list; closed it is one line high.
    m_cmbSound.setGeometry(QRect(units.x(120), units.y(114), units.x(66), m_cmbSound.sizeHint().height()));
    m_lblSound.setGeometry(units.rect(40, 113, 48, 12));
    m_lblVersion.setGeometry(units.rect(150, 6, 36, 8));
    m_lblMaker.setGeometry(units.rect(12, 6, 98, 12));
    m_btnSave.setGeometry(units.rect(132, 174, 50, 14));
    m_lblOpacity.setGeometry(units.rect(40, 77, 48, 12));
    m_sldOpacity.setGeometry(units.rect(96, 78, 84, 15));
    m_chkMostTop.setGeometry(units.rect(40, 47, 50, 10));
    m_btnManual.setGeometry(units.rect(78, 174, 50, 14));
    m_btnPreview.setGeometry(units.rect(90, 114, 24, 14));
    m_chkMouse.setGeometry(units.rect(42, 132, 60, 10));
    m_chkParty.setGeometry(units.rect(104, 132, 44, 10));
    m_btnParty.setGeometry(units.rect(150, 131, 36, 12));
    // The party's status line, in the lower half of the file notes' room, which is empty unless a file
    // went wrong. (Until the page has status lines of its own.)
    m_lblParty.setGeometry(units.rect(12, 164, 174, 9));
    m_lblParty.setTextFormat(Qt::PlainText); // it names other members
    m_lblParty.setFont(vek::dialogFont(kStatusPointSize));
    m_lblParty.setText(QStringLiteral("파티: 꺼짐"));
    // Status lines where the template leaves room: above the first option and above the buttons.
    m_lblKeys.setGeometry(units.rect(12, 19, 174, 17));
    m_lblLastKey.setGeometry(units.rect(12, 36, 100, 9));
    m_lblPlace.setGeometry(units.rect(12, 146, 174, 9));
    m_lblFile.setGeometry(units.rect(12, 155, 174, 18));
    for (QLabel* line : {&m_lblKeys, &m_lblLastKey, &m_lblPlace, &m_lblFile}) {
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setFont(vek::dialogFont(kStatusPointSize));
    }
    m_lblLastKey.setText(QString::fromStdString(vek::noLastKeyText()));
    vek::orderTabByPlace(*this);

    // The path is one line, shortened in the middle when it is too long; the tooltip has all of it.
    m_lblPlace.setWordWrap(false);
    for (QLabel* label :
         {&m_lblOpacity, &m_lblSound, &m_lblVersion, &m_lblMaker, &m_lblKeys, &m_lblLastKey, &m_lblPlace})
        colourOnPicture(*label, kPaleCyan);
    colourOnPicture(m_chkAlarm, kPaleCyan);
    colourOnPicture(m_lblFile, kPaleYellow);
    colourOnPicture(m_lblParty, kPaleCyan);
    for (QCheckBox* box : {&m_chkBackground, &m_chkMostTop, &m_chkMouse, &m_chkParty})
        colourOnPicture(*box, kWhite);

    connect(&m_chkMostTop, &QCheckBox::clicked, this, &CDlgHelp::OnClickMostTop);
    connect(&m_chkBackground, &QCheckBox::clicked, this, &CDlgHelp::OnClickBackground);
    connect(&m_chkMouse, &QCheckBox::clicked, this, &CDlgHelp::OnClickMouse);
    connect(&m_chkAlarm, &QCheckBox::clicked, this, &CDlgHelp::OnClickAlarm);
    connect(&m_cmbSound, &QComboBox::activated, this, &CDlgHelp::OnSelchangeSound);
    // Every notification of the track bar counts, also one that leaves the value as it was (a click on
    // the thumb, End at the top, a wheel step at the end): the window may still need the opacity again,
    // for instance after leaving the see-through mode.
    connect(&m_sldOpacity, &QSlider::actionTriggered, this, [this] { OnHScroll(&m_sldOpacity); });
    connect(&m_sldOpacity, &QSlider::sliderReleased, this, [this] { OnHScroll(&m_sldOpacity); });
    connect(&m_btnPreview, &QPushButton::clicked, this, &CDlgHelp::OnPreview);
    connect(&m_btnManual, &QPushButton::clicked, this, &CDlgHelp::OnManual);
    connect(&m_btnSave, &QPushButton::clicked, this, &CDlgHelp::OnSave);
    // Toggled, not clicked: a tick through the accessibility bus joins too.
    connect(&m_chkParty, &QCheckBox::toggled, this, &CDlgHelp::OnClickParty);
    connect(&m_btnParty, &QPushButton::clicked, this, &CDlgHelp::OnPartyDialog);
    m_dlgParty.onApply([this](const vek::PartyOptions& options, std::string& passphrase) {
        m_partyOptions = options;
        if (m_party != nullptr)
            m_partyOptions.broker = m_party->setPartyOptions(options, passphrase);
        m_dlgParty.brokerField().setText(QString::fromStdString(m_partyOptions.broker));
    });

    update();

    if (m_pPreference == nullptr)
        m_pPreference = CPreference::GetInstance();
    {
        const QSignalBlocker quiet(m_sldOpacity);
        m_sldOpacity.setRange(kMinOpacity, kMaxOpacity);
    }

    showFilePlace();
    showFileNote(m_pPreference->LoadNote());
    m_alarmKind = m_pPreference->alarmKind;
    m_backgroundTransparent = m_pPreference->backgroundTransparent;
    m_alarmOn = m_pPreference->alarmOn;
    // A rate from the file goes to the window as the track bar shows it: never below its 30 %, which
    // keeps the window from turning invisible.
    m_opacity = std::clamp(m_pPreference->transparencyRate, kMinOpacity, kMaxOpacity);
    m_mostTop = m_pPreference->mostTop;
    m_mouseOn = m_pPreference->mouseOn;
    port().setOpacity(m_opacity);
    port().setMouseOption(m_mouseOn ? 1 : 0);
    if (!m_mouseOn) {
        m_backgroundTransparent = false;
        port().setTransparentBackground(0);
    }
    if (m_backgroundTransparent) {
        m_mouseOn = true;
        port().setMouseOption(1);
    }

    for (const char* name : vek::kAlarmSoundNames)
        m_cmbSound.addItem(QString::fromUtf8(name));
    m_cmbSound.setCurrentIndex(m_alarmKind >= 0 && m_alarmKind < m_cmbSound.count() ? m_alarmKind : -1);

    {
        // Setting the position is not a scroll notification.
        const QSignalBlocker quiet(m_sldOpacity);
        m_sldOpacity.setValue(m_opacity);
    }

    m_chkAlarm.setChecked(m_alarmOn);
    m_chkBackground.setChecked(m_backgroundTransparent);
    m_chkMostTop.setChecked(m_mostTop);
    m_chkMouse.setChecked(m_mouseOn);

    port().setTopmost(m_chkMostTop.isChecked() ? 1 : 0);
    OnClickBackground();
    port().setAlarmSwitch(m_chkAlarm.isChecked() ? 1 : 0);
    port().setAlarmKind(m_cmbSound.currentIndex());
    OnClickMouse();

    // The party: its options first, then the switch, which joins with them.
    m_partyOptions = {m_pPreference->partyBroker, m_pPreference->partyName, m_pPreference->partyNickname};
    {
        const QSignalBlocker quiet(m_chkParty);
        m_chkParty.setChecked(m_pPreference->partyShare);
    }
    if (m_party != nullptr) {
        std::string none;
        m_partyOptions.broker = m_party->setPartyOptions(m_partyOptions, none);
        m_party->setPartySharing(m_chkParty.isChecked());
    }
}

vek::OptionPort& CDlgHelp::port()
{
    // A page made without a window changes nothing but itself.
    struct NoWindow final : vek::OptionPort
    {
        void setOpacity(std::int32_t) override {}
        void setTopmost(std::int32_t) override {}
        void setTransparentBackground(std::int32_t) override {}
        void setAlarmSwitch(std::int32_t) override {}
        void setAlarmKind(std::int32_t) override {}
        void setMouseOption(std::int32_t) override {}
    };
    static NoWindow none;
    return m_window != nullptr ? *m_window : none;
}

void CDlgHelp::mouseRuleFirstHalf()
{
    m_chkMouse.setChecked(true);
    port().setMouseOption(1);
}

void CDlgHelp::mouseRuleSecondHalf()
{
    m_chkBackground.setChecked(false);
    port().setTransparentBackground(0);
}

void CDlgHelp::OnClickMostTop()
{
    port().setTopmost(m_chkMostTop.isChecked() ? 1 : 0);
}

void CDlgHelp::OnClickBackground()
{
    const bool ticked = m_chkBackground.isChecked();
    port().setTransparentBackground(ticked ? 1 : 0);
    // A see-through background needs the mouse: the boards are then used by clicks through it.
    if (ticked)
        mouseRuleFirstHalf();
}

void CDlgHelp::OnClickMouse()
{
    const bool ticked = m_chkMouse.isChecked();
    if (!ticked)
        mouseRuleSecondHalf();
    port().setMouseOption(ticked ? 1 : 0);
}

void CDlgHelp::OnClickAlarm()
{
    port().setAlarmSwitch(m_chkAlarm.isChecked() ? 1 : 0);
}

void CDlgHelp::OnSelchangeSound()
{
    port().setAlarmKind(m_cmbSound.currentIndex());
}

void CDlgHelp::OnHScroll(QObject* source)
{
    // During an action the position is already where the action takes it, the value not yet.
    if (source == &m_sldOpacity)
        port().setOpacity(m_sldOpacity.sliderPosition());
}

void CDlgHelp::OnPreview()
{
    PlayAlarmSound(m_alarmPlayer, m_cmbSound.currentIndex());
}

void CDlgHelp::OnManual()
{
    m_dlgManual.exec();
}

void CDlgHelp::OnSave()
{
    m_pPreference->backgroundTransparent = m_chkBackground.isChecked();
    m_pPreference->alarmOn = m_chkAlarm.isChecked();
    m_pPreference->transparencyRate = m_sldOpacity.value();
    m_pPreference->alarmKind = m_cmbSound.currentIndex();
    m_pPreference->mostTop = m_chkMostTop.isChecked();
    m_pPreference->mouseOn = m_chkMouse.isChecked();
    m_pPreference->partyShare = m_chkParty.isChecked();
    m_pPreference->partyBroker = m_partyOptions.broker;
    m_pPreference->partyName = m_partyOptions.name;
    m_pPreference->partyNickname = m_partyOptions.nickname;
    m_pPreference->Save();
    showFileNote(m_pPreference->SaveNote());
    if (m_party != nullptr)
        m_party->saveParty();
}

void CDlgHelp::OnClickParty()
{
    if (m_party != nullptr)
        m_party->setPartySharing(m_chkParty.isChecked());
}

void CDlgHelp::OnPartyDialog()
{
    m_dlgParty.showOptions(m_partyOptions, m_party != nullptr && m_party->hasPartyKey(m_partyOptions.name));
    m_dlgParty.show();
    m_dlgParty.raise();
    m_dlgParty.activateWindow();
}

void CDlgHelp::SetPartyStatus(const QString& text)
{
    m_lblParty.setText(m_lblParty.fontMetrics().elidedText(text, Qt::ElideRight, m_lblParty.width()));
    // The line names other members: escaped, as a tooltip would read markup in it.
    m_lblParty.setToolTip(QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
    m_lblParty.setAccessibleName(text);
    m_dlgParty.setStatus(text);
}

void CDlgHelp::SetPartyEvents(const QStringList& lines)
{
    m_dlgParty.setEvents(lines);
}

void CDlgHelp::showFileNote(const std::string& note)
{
    m_settingsNote = QString::fromStdString(note);
    showFileLines();
}

void CDlgHelp::showFilePlace()
{
    QString path = QString::fromLocal8Bit(CPreference::filePath().c_str());
    const QString home = QDir::homePath();
    if (home != QLatin1String("/") && path.startsWith(home + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(home.size());
    const QString line = QStringLiteral("설정 파일: ") + path;
    m_lblPlace.setText(m_lblPlace.fontMetrics().elidedText(line, Qt::ElideMiddle, m_lblPlace.width()));
    m_lblPlace.setToolTip(line);
    m_lblPlace.setAccessibleDescription(line);
}

void CDlgHelp::SetSessionNote(const QString& text)
{
    m_sessionNote = text;
    showFileLines();
}

void CDlgHelp::SetSessionWriteNote(const QString& text)
{
    m_sessionWriteNote = text;
    showFileLines();
}

void CDlgHelp::showFileLines()
{
    QStringList lines;
    for (const QString* note : {&m_settingsNote, &m_sessionNote, &m_sessionWriteNote}) {
        if (!note->isEmpty())
            lines << *note;
    }
    m_lblFile.setText(lines.join(QLatin1Char('\n')));
}

void CDlgHelp::SetKeyStatus(const QString& text)
{
    m_lblKeys.setText(text);
}

void CDlgHelp::SetLastKey(const QString& text)
{
    m_lblLastKey.setText(text);
}

void CDlgHelp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_background.paint(painter, *this);
}

void CDlgHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}
