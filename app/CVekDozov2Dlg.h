#pragma once

#include "app/CTabCtrl.h"
#include "boards/CDlgBuyodo.h"
#include "boards/CDlgHyulpoong.h"
#include "platform/x11/WindowEffects.h"
#include "settings/CDlgHelp.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <cstdint>

class QCloseEvent;
struct HookKeyRecord;

namespace vek {
class KeyListener;
class PartyLink;
class SessionKeeper;
} // namespace vek

// The main window: a tab control with the settings page and the two boards.
class CVekDozov2Dlg : public QDialog, public vek::OptionPort
{
    Q_OBJECT

public:
    // The alarm player sounds the boards' alarms and the settings page's preview; it must outlive the
    // window. The key listener is the platform's global-key service; null runs without global keys.
    explicit CVekDozov2Dlg(vek::AlarmPlayer& alarm, vek::KeyListener* keyListener = nullptr);
    ~CVekDozov2Dlg() override;

    // The session file's keeper, set before OnInitDialog; without one the overlay starts blank and
    // keeps no session.
    void SetSession(vek::SessionKeeper* session) { m_session = session; }
    // The party, set before OnInitDialog: it gets the boards and the settings page; without one the
    // boards are not shared.
    void SetParty(vek::PartyLink* party) { m_party = party; }

    // Creates the window's contents: hook, tab layout, the three pages, the tabs; with a session, the
    // boards, the tab and the window's place as they were.
    bool OnInitDialog();

    // Brings the window to the front and gives it the focus: a second start of the overlay asks for it.
    void RaiseAndFocus();

    // The settings page's options, applied at once.
    void setOpacity(std::int32_t percent) override;
    void setTopmost(std::int32_t on) override;
    void setTransparentBackground(std::int32_t on) override;
    void setAlarmSwitch(std::int32_t on) override;
    void setAlarmKind(std::int32_t kind) override;
    void setMouseOption(std::int32_t on) override;

    // A key record from the key listener, on the user-interface thread: to both boards, and a press
    // of a board key to the settings page's last-key line.
    void OnHookKey(const HookKeyRecord& record);

    enum class LayoutMode
    {
        Record,
        Apply
    };
    void LayoutTab(LayoutMode mode);
    void InitTabs();
    void OnSelchangeTab();
    // Keeps a dragged outer window rectangle at 300 x 395 pixels or more.
    static QRect ClampSizingRect(QRect proposed, Qt::Edges draggedEdges);

    QWidget* shownPage() const { return m_pShownPage; }
    bool transparentBackground() const { return m_bTransparentBackground; }
    bool alarmSwitch() const { return m_bAlarmSwitch; }
    CTabCtrl& tab() { return m_tab; }
    CDlgBuyodo& buyodo() { return m_dlgBuyodo; }
    CDlgHyulpoong& hyulpoong() { return m_dlgHyulpoong; }
    CDlgHelp& help() { return m_dlgHelp; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    // Window alpha for an opacity in percent, 0 to 255.
    static int AlphaForPercent(std::int32_t percent);
    enum class LayeredMode
    {
        None,
        Alpha,
        ColourKey
    };
    LayeredMode layeredMode() const { return m_layeredMode; }
    const vek::WindowEffects& effects() const { return m_effects; }

private:
    void ApplyLayeredAttributes(std::int32_t percent);
    void placePage(QWidget& page, int width, int height);
    void refreshColourKeyShape();
    void updateFocusTaking();
    void stopBoards();
    void placeFromSession();
    void onMoveSettled();
    void endFocusRequest();

    QIcon m_hIcon;
    CDlgBuyodo m_dlgBuyodo;
    CDlgHyulpoong m_dlgHyulpoong;
    CDlgHelp m_dlgHelp;
    CTabCtrl m_tab;
    QWidget* m_pShownPage = nullptr;
    bool m_bTransparentBackground = false;
    bool m_bAlarmSwitch = false;

    vek::KeyListener* m_keyListener;
    vek::WindowEffects m_effects;
    QMargins m_tabMargins;
    bool m_boardsStopped = false;
    LayeredMode m_layeredMode = LayeredMode::None;

    vek::SessionKeeper* m_session = nullptr;
    vek::PartyLink* m_party = nullptr;
    // A move counts as ended once the window has kept still this long.
    QTimer m_moveSettle;
    QElapsedTimer m_sinceShown;
    QPoint m_shownAt;
    bool m_placeSettled = false;
    // A second start asked for the focus while a board is shown: taken until the window has it.
    bool m_focusRequested = false;
    QTimer m_focusRequestEnd;
};
