#pragma once

#include "app/CTabCtrl.h"
#include "boards/BoardPage.h"
#include "core/boards/BoardCatalog.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeysymTable.h"
#include "core/voice/VoiceWorker.h"
#include "platform/x11/WindowEffects.h"
#include "settings/CDlgHelp.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <memory>

class QCloseEvent;
struct HookKeyRecord;

namespace vek {
class FullscreenWatch;
class KeyListener;
class PartyLink;
class SessionKeeper;
class VoiceAnnouncer;
} // namespace vek

// The main window: a tab control with the settings page and the two boards.
class CVekDozov2Dlg : public QDialog, public vek::OptionPort, private vek::VoiceWorker::Listener
{
    Q_OBJECT

public:
    // The alarm player sounds the boards' alarms and the settings page's preview; it must outlive the
    // window. The key listener is the platform's global-key service; null runs without global keys.
    // One board page for each board of `boards`, a tab each after the settings page's.
    explicit CVekDozov2Dlg(vek::AlarmPlayer& alarm, vek::KeyListener* keyListener = nullptr,
                           const vek::BoardCatalog& boards = vek::builtinBoards());
    ~CVekDozov2Dlg() override;

    // The session file's keeper, set before OnInitDialog; without one the overlay starts blank and
    // keeps no session.
    void SetSession(vek::SessionKeeper* session) { m_session = session; }
    // The spoken alarm's announcer, which the boards speak through while "음성 알림" is on, and the worker
    // that prepares its speech when the option is on at start or turned on; set before OnInitDialog,
    // both must outlive the window. Without them the option changes nothing.
    void SetVoice(vek::VoiceAnnouncer* announcer, vek::VoiceWorker* worker);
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
    void setKeyBindings(const vek::KeyBindings& bindings) override;
    vek::KeysymTable keyboardLayout() override;
    void setSpokenAlarm(std::int32_t on) override;

    // A key record from the key listener, on the user-interface thread: to both boards, a press of a
    // toggle to its toggle, and every press to the settings page's last-key line.
    void OnHookKey(const HookKeyRecord& record);

    // "보이기/숨기기": hides the whole overlay, or shows it again where it was without taking the focus
    // from the game. Keys are heard all the while, and the board whose tab is shown still acts on them.
    void ToggleShown();
    // "클릭 통과": while on, every click on the overlay, on any tab, goes to the window beneath (the game);
    // the overlay still shows and hears its keys, and each board shows a mark. The options, "마우스 사용"
    // and "배경 투명" among them, stay as they are. Not kept across a restart: an overlay that starts
    // taking no click, with nothing but a key to undo it, would look broken.
    void ToggleClickThrough();
    bool clickThrough() const { return m_clickThrough; }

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
    bool spokenAlarm() const { return m_bSpokenAlarm; }
    CTabCtrl& tab() { return m_tab; }
    // The board pages in tab order, right after the settings page's tab.
    int boardPageCount() const { return int(m_boardPages.size()); }
    vek::BoardPage& boardPage(int index) { return *m_boardPages[std::size_t(index)]; }
    CDlgHelp& help() { return m_dlgHelp; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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
    // The board page shown, or null while the settings page is.
    const vek::BoardPage* shownBoardPage() const;
    void placePage(QWidget& page, int width, int height);
    void refreshColourKeyShape();
    bool seeThroughBoardShown() const;
    void updateFocusTaking();
    void stopBoards();
    void placeFromSession();
    void onMoveSettled();
    // Where the window manager has the frame's top left corner.
    QPoint framePlace() const;
    // After "보이기/숨기기" showed the window: back to where it was hidden.
    void putBack();
    void endFocusRequest();
    void updateAboveFullscreen();
    void setTabAbove(bool above);
    void placeTab();
    QWidget& tabHolder();
    vek::WindowEffects& tabHolderEffects();
    // On the voice worker's thread: what the preparation found goes to the settings page on this one.
    void voicePrepared(const vek::VoiceWorker::Preparation& preparation) override;

    QIcon m_hIcon;
    std::vector<std::unique_ptr<vek::BoardPage>> m_boardPages; // in tab order
    CDlgHelp m_dlgHelp;
    CTabCtrl m_tab;
    QWidget* m_pShownPage = nullptr;
    bool m_bTransparentBackground = false;
    bool m_bAlarmSwitch = false;
    bool m_bSpokenAlarm = false;
    bool m_clickThrough = false;
    vek::VoiceAnnouncer* m_voiceAnnouncer = nullptr;
    vek::VoiceWorker* m_voiceWorker = nullptr;

    vek::KeyListener* m_keyListener;
    // The bindings the listener has, and the layout they were named by, for the last-key line.
    vek::KeyBindings m_keyBindings;
    vek::KeysymTable m_keyLayout;
    // Hidden by "보이기/숨기기", which must not end the dialog's event loop as a hide of a dialog does.
    bool m_hidingByToggle = false;
    QPoint m_hiddenAt;          // the client's place when the toggle hid the window
    bool m_puttingBack = false; // shown again by the toggle, and not yet kept still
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

    // While a focused fullscreen window hides the window (항상 위로 on, a board shown), the tab control with
    // its pages moves onto this frameless, override-redirect copy of the window's inside, in the same
    // place above that window, and back when it no longer hides it. The same widgets: texts, timers,
    // clicks and mouse options act as ever. It never takes the focus, and the window manager never sees it.
    QWidget m_aboveSurface;
    vek::WindowEffects m_surfaceEffects;
    std::unique_ptr<vek::FullscreenWatch> m_fullscreenWatch;
    bool m_tabAbove = false;     // where the tab control is now
    bool m_wantTabAbove = false; // where the watch last said it should be
    bool m_tabMoveQueued = false;
};
