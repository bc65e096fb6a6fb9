#pragma once

#include "core/sounds/AlarmSound.h"
#include "manual/CDlgManual.h"
#include "settings/CDlgParty.h"
#include "settings/OptionPort.h"
#include "settings/PartyPort.h"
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
    void OnSelchangeSound();
    void OnHScroll(QObject* source);
    void OnPreview();
    void OnManual();
    void OnSave();
    void OnClickParty();
    void OnPartyDialog();

    QCheckBox& mostTopBox() { return m_chkMostTop; }
    QCheckBox& backgroundBox() { return m_chkBackground; }
    QCheckBox& alarmBox() { return m_chkAlarm; }
    QCheckBox& mouseBox() { return m_chkMouse; }
    QComboBox& soundList() { return m_cmbSound; }
    QSlider& opacityBar() { return m_sldOpacity; }
    CDlgManual& manual() { return m_dlgManual; }
    QCheckBox& partyBox() { return m_chkParty; }
    QPushButton& partyButton() { return m_btnParty; }
    CDlgParty& partyDialog() { return m_dlgParty; }
    QLabel& partyStatusLabel() { return m_lblParty; }
    const vek::PartyOptions& partyOptions() const { return m_partyOptions; }

    // The party's status line ("파티: ...") and its last five events, the newest first: shown on the page
    // and in the "파티" dialog.
    void SetPartyStatus(const QString& text);
    void SetPartyEvents(const QStringList& lines);

    // The status lines, in the space the options leave free: whether the desktop's keys are heard,
    // the last board key heard (a self-test with the game focused), and what became of the settings
    // file when it could not be read or saved, below the line that says where that file is.
    void SetKeyStatus(const QString& text);
    void SetLastKey(const QString& text);
    // Why the session file was not used at start; shown below the settings file's note, which stays.
    void SetSessionNote(const QString& text);
    // Why the last write of the session failed; empty once one succeeds again.
    void SetSessionWriteNote(const QString& text);
    QLabel& keyStatusLabel() { return m_lblKeys; }
    QLabel& lastKeyLabel() { return m_lblLastKey; }
    QLabel& fileStatusLabel() { return m_lblFile; }
    // Where the settings file is: "설정 파일: " and its path, the home folder written as ~.
    QLabel& filePlaceLabel() { return m_lblPlace; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    vek::OptionPort& port();
    void mouseRuleFirstHalf();
    void mouseRuleSecondHalf();
    void showFileNote(const std::string& note);
    void showFileLines();
    void showFilePlace();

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
    QCheckBox m_chkParty;
    QPushButton m_btnParty;
    QLabel m_lblParty;
    CDlgParty m_dlgParty;
    QLabel m_lblKeys;
    QLabel m_lblLastKey;
    QLabel m_lblPlace;
    QLabel m_lblFile;
    QString m_settingsNote;
    QString m_sessionNote;
    QString m_sessionWriteNote;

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
};
