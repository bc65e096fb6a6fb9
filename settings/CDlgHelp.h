#pragma once

#include "core/keys/KeyStatus.h"
#include "core/sounds/AlarmSound.h"
#include "manual/CDlgManual.h"
#include "settings/OptionPort.h"
#include "settings/PartyDialog.h"
#include "settings/PartyPort.h"
#include "settings/StatusLines.h"
#include "widgets/StretchedPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <string>

class CPreference;

// The settings page, first tab "시작하기전에...": every user option of the overlay. It changes nothing
// itself: each option goes to the window it sits in through its OptionPort.
class CDlgHelp : public QWidget
{
    Q_OBJECT

public:
    // The preview ("듣기") plays on the application's alarm player, which must outlive the page.
    explicit CDlgHelp(vek::AlarmPlayer& alarm);

    // Creates the page in the tab control and runs its start-up sequence, which loads the settings
    // and hands every option to the window. Without a record given, the program's own is used.
    void Create(QWidget* parent, vek::OptionPort* options, CPreference* preference = nullptr);
    // The party's port, set before Create; without one the party's controls change nothing but themselves.
    void SetPartyPort(vek::PartyPort* party) { m_party = party; }

    // Control handlers.
    void OnClickMostTop();
    void OnClickBackground();
    void OnClickMouse();
    void OnClickAlarm();
    void OnClickVoice();
    void OnSelchangeSound();
    void OnHScroll(QObject* source);
    void OnPreview();
    void OnManual();
    // "키 설정": the key dialog; its "확인" hands the bindings to the window and the record at once,
    // and the next "설정 저장" writes them.
    void OnKeys();
    void OnSave();
    void OnClickParty();
    void OnPartyDialog();

    QCheckBox& mostTopBox() { return m_chkMostTop; }
    QCheckBox& backgroundBox() { return m_chkBackground; }
    QCheckBox& alarmBox() { return m_chkAlarm; }
    QCheckBox& mouseBox() { return m_chkMouse; }
    QCheckBox& voiceBox() { return m_chkVoice; }
    QComboBox& soundList() { return m_cmbSound; }
    QSlider& opacityBar() { return m_sldOpacity; }
    QPushButton& keysButton() { return m_btnKeys; }
    CDlgManual& manual() { return m_dlgManual; }
    QCheckBox& partyBox() { return m_chkParty; }
    QPushButton& partyButton() { return m_btnParty; }
    vek::PartyDialog& partyDialog() { return m_dlgParty; }
    const vek::PartyOptions& partyOptions() const { return m_partyOptions; }

    // The party's status line ("파티: ...") and its last five events, the newest first: shown on the page
    // and in the "파티" dialog.
    void SetPartyStatus(const QString& text);
    void SetPartyEvents(const QStringList& lines);

    // The status lines (settings/StatusLines.h): what the overlay found and did, for the player. Each
    // setter below fills its own line; setStatusLine is the way for any other.
    void setStatusLine(vek::StatusLine line, const QString& text,
                       vek::StatusTone tone = vek::StatusTone::Plain);
    QString statusText(vek::StatusLine line) const { return m_status.text(line); }
    vek::StatusTone statusTone(vek::StatusLine line) const { return m_status.tone(line); }
    QLabel& statusLabel(vek::StatusLine line) { return m_status.label(line); }

    // Whether the desktop's keys are heard; when they are not, the line also says what still works and
    // what to turn on, as the "마우스 사용" box stands.
    void SetKeyStatus(vek::KeyListenerState state, bool waylandSession);
    // The last board key heard.
    void SetLastKey(const QString& text);
    // Why the session file was not used at start; shown below the settings file's note, which stays.
    void SetSessionNote(const QString& text);
    // Why the last write of the session failed; empty once one succeeds again.
    void SetSessionWriteNote(const QString& text);
    // Whether alarms can be heard; when not, why (the sound server's own words).
    void SetSoundOutput(bool heard, const QString& why);
    // What became of the player's voice recordings, and names that have no speech (voiceStatusText);
    // empty for none.
    void SetVoiceStatus(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnInitDialog();
    double layoutScale() const;
    void placeControls();
    vek::OptionPort& port();
    void mouseRuleFirstHalf();
    void mouseRuleSecondHalf();
    void showFileNote(const std::string& note);
    void showFilePlace();
    void showKeyStatus();
    // Hands the record's bindings to the window and names them on the key line.
    void applyKeyBindings();
    void showSaveState();
    void showPartyStatus();

    // The options as the controls show them, to tell whether they differ from the saved file.
    struct Options
    {
        bool mostTop = false;
        bool background = false;
        std::int32_t opacity = 0;
        bool alarm = false;
        std::int32_t alarmKind = 0;
        bool mouse = false;
        bool voice = false;
        bool party = false;
        bool operator==(const Options&) const = default;
    };
    Options shownOptions() const;

    CDlgManual m_dlgManual;
    vek::StretchedPicture m_background;

    QCheckBox m_chkBackground; // 1003
    QCheckBox m_chkAlarm;      // 1004
    QComboBox m_cmbSound;      // 1005
    QLabel m_lblSound;         // 1013
    QLabel m_lblVersion;       // 1014
    QLabel m_lblMaker;         // 1015
    QPushButton m_btnSave;     // 1006
    QLabel m_lblOpacity;       // 1012
    QSlider m_sldOpacity;      // 1008
    QCheckBox m_chkMostTop;    // 1009
    QPushButton m_btnManual;   // 1041
    QPushButton m_btnPreview;  // 1048
    QCheckBox m_chkMouse;      // 1050
    QCheckBox m_chkVoice;
    QPushButton m_btnKeys;
    QCheckBox m_chkParty;
    QPushButton m_btnParty;
    vek::PartyDialog m_dlgParty;
    QString m_partyStatus;
    vek::StatusLines m_status;
    double m_layoutScale = 0.0;
    bool m_keysKnown = false;
    vek::KeyListenerState m_keyState = vek::KeyListenerState::NotInstalled;
    bool m_waylandSession = false;
    // The slot keys as the key line names them.
    std::string m_slotKeys = "숫자패드";
    // What the settings file holds, as the controls would show it, and when this run last saved it.
    Options m_saved;
    bool m_savedKnown = false;
    QString m_savedAt;

    CPreference* m_pPreference = nullptr;
    vek::OptionPort* m_window = nullptr;
    vek::PartyPort* m_party = nullptr;
    vek::PartyOptions m_partyOptions;
    vek::AlarmPlayer& m_alarmPlayer;

    // The loaded values the controls start from.
    std::int32_t m_alarmKind = 0;
    bool m_backgroundTransparent = false;
    bool m_alarmOn = false;
    std::int32_t m_opacity = 0;
    bool m_mostTop = false;
    bool m_mouseOn = false;
    bool m_voiceOn = false;
};
