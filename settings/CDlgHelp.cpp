#include "settings/CDlgHelp.h"

#include "core/ResourceIds.h"
#include "core/Version.h"
#include "core/keys/KeyStatus.h"
#include "core/settings/CPreference.h"
#include "settings/KeyBindingsDialog.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QDir>
#include <QPainter>
#include <QSignalBlocker>
#include <QTime>
#include <algorithm>

namespace {

constexpr int kPointSize = 8;
const QColor kPaleCyan(225, 255, 255);
const QColor kWhite(255, 255, 255);
constexpr int kStatusPointSize = 7;
// The part of the template the controls use, with a little margin, in dialog units: the page keeps it
// inside the room it has.
constexpr int kUsedWidth = 188;
constexpr int kUsedHeight = 190;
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
      m_chkVoice(QStringLiteral("음성 알림"), this), m_btnKeys(QStringLiteral("키 설정"), this),
      m_chkParty(QStringLiteral("파티 공유"), this), m_btnParty(QStringLiteral("파티..."), this),
      m_status(*this), m_alarmPlayer(alarm)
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

double CDlgHelp::layoutScale() const
{
    // The room below the tab captions, where the window places the page. A page not placed there (not
    // yet, or not in a window) keeps its template's size.
    const QWidget* tab = parentWidget();
    if (tab == nullptr || y() <= 0)
        return 1.0;
    const int roomWidth = std::min(width(), tab->width());
    const int roomHeight = tab->height() - y();
    const vek::DialogUnits units(vek::dialogFont(kPointSize));
    return std::min(
        {1.0, double(roomWidth) / units.x(kUsedWidth), double(roomHeight) / units.y(kUsedHeight)});
}

void CDlgHelp::placeControls()
{
    // Controls at their places in dialog units, shrunk alike, font included, where a font's metrics
    // would make the page larger than the room it has.
    const double scale = layoutScale();
    if (scale == m_layoutScale)
        return;
    m_layoutScale = scale;
    QFont pageFont = vek::dialogFont(kPointSize);
    const vek::DialogUnits units(pageFont, scale);
    pageFont.setPointSizeF(pageFont.pointSizeF() * scale);
    setFont(pageFont);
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
    m_chkVoice.setGeometry(units.rect(105, 95, 70, 10));
    m_btnKeys.setGeometry(units.rect(24, 174, 50, 14));
    m_chkParty.setGeometry(units.rect(104, 132, 48, 10));
    m_btnParty.setGeometry(units.rect(154, 131, 34, 12));
    // Status lines where the template leaves room: above the first option and above the buttons.
    QFont statusFont = vek::dialogFont(kStatusPointSize);
    statusFont.setPointSizeF(statusFont.pointSizeF() * scale);
    m_status.setAreas(units.rect(12, 19, 174, 26), units.rect(12, 146, 174, 26), statusFont);
}

void CDlgHelp::OnInitDialog()
{
    placeControls();
    SetLastKey(QString::fromStdString(vek::noLastKeyText()));
    vek::orderTabByPlace(*this);

    for (QLabel* label : {&m_lblOpacity, &m_lblSound, &m_lblVersion, &m_lblMaker})
        colourOnPicture(*label, kPaleCyan);
    colourOnPicture(m_chkAlarm, kPaleCyan);
    colourOnPicture(m_chkVoice, kPaleCyan);
    for (QCheckBox* box : {&m_chkBackground, &m_chkMostTop, &m_chkMouse, &m_chkParty})
        colourOnPicture(*box, kWhite);

    connect(&m_chkMostTop, &QCheckBox::clicked, this, &CDlgHelp::OnClickMostTop);
    connect(&m_chkBackground, &QCheckBox::clicked, this, &CDlgHelp::OnClickBackground);
    connect(&m_chkMouse, &QCheckBox::clicked, this, &CDlgHelp::OnClickMouse);
    connect(&m_chkAlarm, &QCheckBox::clicked, this, &CDlgHelp::OnClickAlarm);
    connect(&m_chkVoice, &QCheckBox::clicked, this, &CDlgHelp::OnClickVoice);
    connect(&m_cmbSound, &QComboBox::activated, this, &CDlgHelp::OnSelchangeSound);
    // Every notification of the track bar counts, also one that leaves the value as it was (a click on
    // the thumb, End at the top, a wheel step at the end): the window may still need the opacity again,
    // for instance after leaving the see-through mode.
    connect(&m_sldOpacity, &QSlider::actionTriggered, this, [this] { OnHScroll(&m_sldOpacity); });
    connect(&m_sldOpacity, &QSlider::sliderReleased, this, [this] { OnHScroll(&m_sldOpacity); });
    connect(&m_btnPreview, &QPushButton::clicked, this, &CDlgHelp::OnPreview);
    connect(&m_btnManual, &QPushButton::clicked, this, &CDlgHelp::OnManual);
    connect(&m_btnSave, &QPushButton::clicked, this, &CDlgHelp::OnSave);
    connect(&m_btnKeys, &QPushButton::clicked, this, &CDlgHelp::OnKeys);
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
    m_voiceOn = m_pPreference->voiceOn;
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
    m_chkVoice.setChecked(m_voiceOn);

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
    // From here on the page tells whether the options differ from what the file holds: what it held at
    // start, as the controls show it, or what the last save wrote.
    m_saved = shownOptions();
    m_savedKnown = true;
    const auto changed = [this] { showSaveState(); };
    for (QCheckBox* box :
         {&m_chkMostTop, &m_chkBackground, &m_chkAlarm, &m_chkMouse, &m_chkVoice, &m_chkParty})
        connect(box, &QCheckBox::toggled, this, changed);
    connect(&m_cmbSound, &QComboBox::currentIndexChanged, this, changed);
    connect(&m_sldOpacity, &QSlider::valueChanged, this, changed);
    // The advice of the keys' line names what the mouse box allows.
    connect(&m_chkMouse, &QCheckBox::toggled, this, [this] { showKeyStatus(); });
    applyKeyBindings();
    port().setSpokenAlarm(m_chkVoice.isChecked() ? 1 : 0);
}

vek::OptionPort& CDlgHelp::port()
{
    // A page made without a window changes nothing but itself.
    static vek::NullOptionPort none;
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

void CDlgHelp::OnClickVoice()
{
    port().setSpokenAlarm(m_chkVoice.isChecked() ? 1 : 0);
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

void CDlgHelp::OnKeys()
{
    const vek::KeysymTable layout = port().keyboardLayout();
    vek::KeyBindingsDialog dialog(m_pPreference->keyBindings, layout, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Applied at once, as every option is; the file gets them with the others from "설정 저장".
    m_pPreference->keyBindings = dialog.bindings();
    applyKeyBindings();
}

void CDlgHelp::applyKeyBindings()
{
    port().setKeyBindings(m_pPreference->keyBindings);
    const vek::KeysymTable layout = port().keyboardLayout();
    m_slotKeys = vek::slotKeysName(m_pPreference->keyBindings, &layout);
    showKeyStatus();
}

void CDlgHelp::OnSave()
{
    m_pPreference->backgroundTransparent = m_chkBackground.isChecked();
    m_pPreference->alarmOn = m_chkAlarm.isChecked();
    m_pPreference->transparencyRate = m_sldOpacity.value();
    m_pPreference->alarmKind = m_cmbSound.currentIndex();
    m_pPreference->mostTop = m_chkMostTop.isChecked();
    m_pPreference->mouseOn = m_chkMouse.isChecked();
    m_pPreference->voiceOn = m_chkVoice.isChecked();
    m_pPreference->partyShare = m_chkParty.isChecked();
    m_pPreference->partyBroker = m_partyOptions.broker;
    m_pPreference->partyName = m_partyOptions.name;
    m_pPreference->partyNickname = m_partyOptions.nickname;
    m_pPreference->Save();
    const std::string note = m_pPreference->SaveNote();
    if (note.empty()) {
        m_saved = shownOptions();
        m_savedKnown = true;
        m_savedAt = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    }
    showFileNote(note);
    showSaveState();
    if (m_party != nullptr)
        m_party->saveParty();
}

CDlgHelp::Options CDlgHelp::shownOptions() const
{
    return {m_chkMostTop.isChecked(), m_chkBackground.isChecked(), m_sldOpacity.value(),
            m_chkAlarm.isChecked(),   m_cmbSound.currentIndex(),   m_chkMouse.isChecked(),
            m_chkVoice.isChecked(),   m_chkParty.isChecked()};
}

void CDlgHelp::showSaveState()
{
    if (!m_savedKnown)
        return;
    if (shownOptions() != m_saved)
        setStatusLine(vek::StatusLine::Saved, QStringLiteral("저장하지 않은 변경이 있습니다 (\"설정 저장\")"),
                      vek::StatusTone::Problem);
    else if (!m_savedAt.isEmpty())
        setStatusLine(vek::StatusLine::Saved, QStringLiteral("저장했습니다 ") + m_savedAt,
                      vek::StatusTone::Good);
    else
        setStatusLine(vek::StatusLine::Saved, QString());
}

void CDlgHelp::setStatusLine(vek::StatusLine line, const QString& text, vek::StatusTone tone)
{
    m_status.set(line, text, tone);
}

void CDlgHelp::OnClickParty()
{
    if (m_party != nullptr)
        m_party->setPartySharing(m_chkParty.isChecked());
    showPartyStatus();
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
    m_partyStatus = text;
    m_dlgParty.setStatus(text);
    showPartyStatus();
}

void CDlgHelp::showPartyStatus()
{
    // On the page while sharing is ticked; the dialog says it all the time.
    setStatusLine(vek::StatusLine::Party, m_chkParty.isChecked() ? m_partyStatus : QString());
}

void CDlgHelp::SetPartyEvents(const QStringList& lines)
{
    m_dlgParty.setEvents(lines);
}

void CDlgHelp::showFileNote(const std::string& note)
{
    setStatusLine(vek::StatusLine::SettingsNote, QString::fromStdString(note), vek::StatusTone::Problem);
}

void CDlgHelp::showFilePlace()
{
    QString path = QString::fromLocal8Bit(CPreference::filePath().c_str());
    const QString home = QDir::homePath();
    if (home != QLatin1String("/") && path.startsWith(home + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(home.size());
    setStatusLine(vek::StatusLine::SettingsFile, QStringLiteral("설정 파일: ") + path);
}

void CDlgHelp::SetSessionNote(const QString& text)
{
    setStatusLine(vek::StatusLine::SessionNote, text, vek::StatusTone::Problem);
}

void CDlgHelp::SetSessionWriteNote(const QString& text)
{
    setStatusLine(vek::StatusLine::SessionWrite, text, vek::StatusTone::Problem);
}

void CDlgHelp::SetKeyStatus(vek::KeyListenerState state, bool waylandSession)
{
    m_keysKnown = true;
    m_keyState = state;
    m_waylandSession = waylandSession;
    showKeyStatus();
}

void CDlgHelp::SetVoiceStatus(const QString& text)
{
    setStatusLine(vek::StatusLine::Voice, text);
}

void CDlgHelp::showKeyStatus()
{
    if (!m_keysKnown)
        return;
    const bool heard = m_keyState == vek::KeyListenerState::Listening;
    QString text = QString::fromStdString(vek::keyStatusText(m_keyState, m_waylandSession, m_slotKeys));
    if (!heard)
        text += QLatin1Char(' ') + QString::fromStdString(vek::withoutKeysText(m_chkMouse.isChecked()));
    setStatusLine(vek::StatusLine::Keys, text, heard ? vek::StatusTone::Good : vek::StatusTone::Problem);
}

void CDlgHelp::SetLastKey(const QString& text)
{
    setStatusLine(vek::StatusLine::LastKey, text);
}

void CDlgHelp::SetSoundOutput(bool heard, const QString& why)
{
    if (heard) {
        setStatusLine(vek::StatusLine::Sound, QString());
        return;
    }
    QString text = QStringLiteral("소리: 꺼짐. 소리 서버에 닿지 않아 알람이 들리지 않습니다");
    if (!why.isEmpty())
        text += QStringLiteral(" (") + why + QLatin1Char(')');
    setStatusLine(vek::StatusLine::Sound, text + QLatin1Char('.'), vek::StatusTone::Problem);
}

void CDlgHelp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_background.paint(painter, *this);
    m_status.paintPlates(painter);
}

void CDlgHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
    update();
}

void CDlgHelp::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeControls();
}
