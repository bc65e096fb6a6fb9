#include "app/CVekDozov2Dlg.h"

#include "app/KeyListener.h"
#include "app/PartyLink.h"
#include "core/ResourceIds.h"
#include "core/Version.h"
#include "core/keys/HookKeyRecord.h"
#include "core/session/SessionKeeper.h"
#include "core/session/WindowPlacement.h"
#include "core/voice/VoiceAnnouncer.h"
#include "core/voice/VoiceStatus.h"
#include "platform/x11/FullscreenWatch.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Main window template: 162 x 205 dialog units in a 9 point font; the tab control covers 162 x 204.
constexpr int kTemplateWidth = 162;
constexpr int kTemplateHeight = 205;
constexpr int kTabWidth = 162;
constexpr int kTabHeight = 204;
constexpr int kPointSize = 9;
constexpr int kTemplateCaptionHeight = 21;

// While being dragged the outer window never gets smaller than this.
constexpr int kMinDragWidth = 300;
constexpr int kMinDragHeight = 395;

// How long the window keeps still before a move counts as ended and its place is kept.
constexpr int kMoveSettleMs = 400;
// Moves this soon after the window first shows, and by no more than a window frame, are the window
// manager placing it, not the player.
constexpr qint64 kPlacingMs = 1500;
constexpr int kPlacingReach = 64;
// How long a board asked to take the focus waits for it before it leaves the focus to the game again.
constexpr int kFocusRequestMs = 3000;
// The height of a window manager's title bar, at most, for keeping a restored window's tabs on the screen.
constexpr int kTitleBarAllowance = 32;
// And of the border on either side of the window.
constexpr int kFrameAllowance = 8;

int captionRowHeight(const QFont& font)
{
    QTabBar probe;
    probe.setFont(font);
    probe.addTab(QStringLiteral("시작하기전에..."));
    return probe.sizeHint().height();
}

} // namespace

CVekDozov2Dlg::CVekDozov2Dlg(vek::AlarmPlayer& alarm, vek::KeyListener* keyListener,
                             const vek::BoardCatalog& boards)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_hIcon(vek::loadIcon(vek::res::kIconApp)), m_dlgHelp(alarm), m_tab(this), m_keyListener(keyListener),
      // A window of this one's: the main window runs modal (exec), and Qt passes the pointer to no other.
      m_aboveSurface(this, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                               Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("CVekDozov2Dlg"));
    for (const vek::BoardCatalog::Board& board : boards.boards())
        m_boardPages.push_back(std::make_unique<vek::BoardPage>(board, alarm));
    // The window has an alpha channel from the start, as a native window cannot gain one later without
    // being made anew. It still paints its own colour everywhere: only a board's see-through background
    // is left transparent, for a compositor to show what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground, false);
    setWindowTitle(QStringLiteral(VEK_CAPTION));
    setFont(vek::dialogFont(kPointSize));
    const vek::DialogUnits units(font());
    // The template reserves a 21-pixel row of tab captions above the pages; where this platform's
    // captions are taller, the window grows by the difference so that the pages' bottom row stays whole.
    const int extra = std::max(0, captionRowHeight(font()) - kTemplateCaptionHeight);
    // The frame has no sizing border: the window keeps its template's size.
    setFixedSize(units.x(kTemplateWidth), units.y(kTemplateHeight) + extra);
    m_tab.setGeometry(0, 0, units.x(kTabWidth), units.y(kTabHeight) + extra);
    m_moveSettle.setSingleShot(true);
    m_moveSettle.setInterval(kMoveSettleMs);
    connect(&m_moveSettle, &QTimer::timeout, this, &CVekDozov2Dlg::onMoveSettled);
    // A window manager that never hands over the focus asked for does not leave the board taking it.
    m_focusRequestEnd.setSingleShot(true);
    m_focusRequestEnd.setInterval(kFocusRequestMs);
    connect(&m_focusRequestEnd, &QTimer::timeout, this, &CVekDozov2Dlg::endFocusRequest);

    // The copy above fullscreen windows looks as the window's inside does: the same alpha channel, font and
    // size. Shown, it is never activated.
    m_aboveSurface.setObjectName(QStringLiteral("aboveSurface"));
    m_aboveSurface.setWindowTitle(QStringLiteral(VEK_CAPTION " (전체 화면 위)"));
    m_aboveSurface.setAttribute(Qt::WA_TranslucentBackground);
    m_aboveSurface.setAttribute(Qt::WA_NoSystemBackground, false);
    m_aboveSurface.setAttribute(Qt::WA_ShowWithoutActivating);
    m_aboveSurface.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_aboveSurface.setFont(font());
    m_aboveSurface.setFixedSize(size());
    m_fullscreenWatch =
        std::make_unique<vek::FullscreenWatch>(this, [this](bool covered) { setTabAbove(covered); });
}

CVekDozov2Dlg::~CVekDozov2Dlg()
{
    // The tab control comes home first: the copy, its parent meanwhile, goes before it and would take it
    // along.
    m_fullscreenWatch.reset();
    m_wantTabAbove = false;
    placeTab();
    // Once this returns, no write of the session and no preparation of the voice tells the settings
    // page anything any more.
    if (m_session != nullptr)
        m_session->setWriteNoteListener({});
    if (m_voiceWorker != nullptr)
        m_voiceWorker->setListener(nullptr);
    if (m_keyListener != nullptr)
        m_keyListener->Remove();
    // The party lets go of the boards before they stop.
    if (m_party != nullptr)
        m_party->shutdown();
    stopBoards();
    // The pages are members: take them from the tab control before it goes, so that each goes once,
    // in reverse field order (settings page, then the boards) after the tab control.
    m_dlgHelp.setParent(nullptr);
    for (auto& page : m_boardPages)
        page->setParent(nullptr);
}

bool CVekDozov2Dlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    if (m_keyListener != nullptr)
        m_keyListener->Install(*this, [this](const HookKeyRecord& record) { OnHookKey(record); });

    LayoutTab(LayoutMode::Record);
    LayoutTab(LayoutMode::Apply);

    const int width = m_tab.width();
    const int height = m_tab.height();

    const vek::Session* restored = nullptr;
    if (m_session != nullptr && m_session->restored())
        restored = &*m_session->restored();

    for (std::size_t i = m_boardPages.size(); i-- > 0;) {
        vek::BoardPage& page = *m_boardPages[i];
        page.Create(&m_tab, restored != nullptr ? restored->findBoard(page.definition().id) : nullptr);
        placePage(page, width, height);
        page.show();
        m_pShownPage = &page;
    }

    if (m_party != nullptr) {
        m_party->attach(m_boardPages[0]->board(), m_boardPages[1]->board(), m_dlgHelp);
        m_dlgHelp.SetPartyPort(m_party);
    }
    m_dlgHelp.Create(&m_tab, this);
    placePage(m_dlgHelp, width, height);
    m_dlgHelp.show();
    m_pShownPage = &m_dlgHelp;

    if (m_session != nullptr) {
        std::vector<vek::SessionKeeper::AttachedBoard> boards;
        for (auto& page : m_boardPages)
            boards.push_back({page->definition().id, &page->board()});
        m_session->attach(std::move(boards));
        QString note = QString::fromStdString(m_session->loadNote());
        int dropped = 0;
        for (const auto& page : m_boardPages)
            dropped += page->board().droppedAtRestore();
        if (dropped > 0) {
            if (!note.isEmpty())
                note += QLatin1Char(' ');
            note += QStringLiteral("세션의 타이머 %1개는 시간이 맞지 않아 뺐습니다.").arg(dropped);
        }
        m_dlgHelp.SetSessionNote(note);
        // Told on the session's writer thread: the line is set on this one.
        m_session->setWriteNoteListener([help = &m_dlgHelp](const std::string& text) {
            QMetaObject::invokeMethod(
                help, [help, note = QString::fromStdString(text)] { help->SetSessionWriteNote(note); },
                Qt::QueuedConnection);
        });
        m_dlgHelp.SetSessionWriteNote(QString::fromStdString(m_session->writeNote()));
    }

    if (m_keyListener != nullptr) {
        // A Wayland desktop hands X11 programs only the keys typed into X11 windows.
        const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        m_dlgHelp.SetKeyStatus(m_keyListener->state(), waylandSession);
    }

    InitTabs();
    // The row of tab captions has its height only once the tabs exist: the pages go below it now, so
    // that none starts over the captions until the first resize.
    for (auto& page : m_boardPages)
        placePage(*page, width, height);
    placePage(m_dlgHelp, width, height);
    // The board last shown comes back shown, so that the keypad acts from the first second.
    // A tab of a board whose file is gone since is no tab now: the settings page stays.
    if (restored != nullptr && restored->tab != vek::Session::kSettingsTab &&
        restored->tab <= boardPageCount()) {
        m_tab.SetCurSel(restored->tab);
        OnSelchangeTab();
    }
    connect(&m_tab, &CTabCtrl::selectionChanged, this, [this] {
        OnSelchangeTab();
        if (m_session != nullptr)
            m_session->setTab(m_tab.GetCurSel());
    });
    placeFromSession();
    return true;
}

void CVekDozov2Dlg::placeFromSession()
{
    if (m_session == nullptr)
        return;
    const std::optional<vek::WindowPlace> place = m_session->windowPlace();
    if (!place)
        return;
    std::vector<vek::ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        screens.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    // Where the place is on no screen any more, the window opens where it would without one.
    if (!vek::placeIsOnScreens(*place, width(), height(), screens))
        return;
    // Its title bar and tab captions must be on a screen, or the player could neither move it nor
    // change tabs. The frame is not there before the window shows: its title bar is allowed for.
    const vek::ReachableTop top{std::min(width(), m_tab.tabBar()->sizeHint().width()) + 2 * kFrameAllowance,
                                kTitleBarAllowance + m_tab.captionHeight()};
    const vek::WindowPlace at = vek::keepTopReachable(*place, width(), height(), top, screens);
    move(at.x, at.y);
}

void CVekDozov2Dlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (m_puttingBack)
        putBack();
    if (isVisible())
        m_moveSettle.start();
}

void CVekDozov2Dlg::putBack()
{
    // The client's place, asked for as such: the window manager frames it around that place as before.
    if (geometry().topLeft() != m_hiddenAt)
        setGeometry(QRect(m_hiddenAt, size()));
}

QPoint CVekDozov2Dlg::framePlace() const
{
    // The frame's margins as the window manager last said them. QWidget::pos() goes by a copy that is
    // renewed only when the window moves, and a window that was let go and mapped again can keep the
    // copy made in between, when the window manager had taken the frame away.
    const QWindow* handle = windowHandle();
    if (handle == nullptr)
        return pos();
    const QMargins margins = handle->frameMargins();
    return geometry().topLeft() - QPoint(margins.left(), margins.top());
}

void CVekDozov2Dlg::onMoveSettled()
{
    m_puttingBack = false;
    if (m_session == nullptr)
        return;
    const QPoint at = framePlace();
    const vek::WindowPlace place{at.x(), at.y()};
    const QPoint shift = at - m_shownAt;
    if (!m_placeSettled && m_sinceShown.isValid() && m_sinceShown.elapsed() < kPlacingMs &&
        std::abs(shift.x()) <= kPlacingReach && std::abs(shift.y()) <= kPlacingReach) {
        m_placeSettled = true;
        // Where the window manager put a window with no place of its own is no place to keep yet.
        if (!m_session->windowPlace()) {
            m_session->noteWindowPlace(place);
            return;
        }
    }
    m_placeSettled = true;
    m_session->setWindowPlace(place);
}

void CVekDozov2Dlg::RaiseAndFocus()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    // A shown board does not take the focus on a click, which Qt reads as taking it never; asked for on
    // purpose, it takes it, and goes back to leaving it to the game once it has it.
    if (QWindow* handle = windowHandle();
        handle != nullptr && (handle->flags() & Qt::WindowDoesNotAcceptFocus)) {
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        m_focusRequested = true;
        m_focusRequestEnd.start();
    }
    activateWindow();
}

void CVekDozov2Dlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_focusRequested)
        endFocusRequest();
    // Minimized, the window is not to be seen above a fullscreen game either.
    if (event->type() == QEvent::WindowStateChange)
        updateAboveFullscreen();
}

void CVekDozov2Dlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    updateAboveFullscreen();
}

void CVekDozov2Dlg::endFocusRequest()
{
    m_focusRequested = false;
    m_focusRequestEnd.stop();
    updateFocusTaking();
}

void CVekDozov2Dlg::LayoutTab(LayoutMode mode)
{
    const QRect client = rect();
    if (mode == LayoutMode::Record) {
        const QRect tab = m_tab.geometry();
        m_tabMargins = QMargins(tab.left(), tab.top(), client.width() - (tab.x() + tab.width()),
                                client.height() - (tab.y() + tab.height()));
    } else {
        m_tab.setGeometry(m_tabMargins.left(), m_tabMargins.top(),
                          client.width() - m_tabMargins.right() - m_tabMargins.left(),
                          client.height() - m_tabMargins.bottom() - m_tabMargins.top());
    }
    update();
}

void CVekDozov2Dlg::placePage(QWidget& page, int width, int height)
{
    // Pages sit right below the row of tab captions and are as tall as the whole tab control.
    page.setGeometry(0, m_tab.captionHeight(), width, height);
}

void CVekDozov2Dlg::InitTabs()
{
    m_tab.InsertItem(0, QStringLiteral("시작하기전에..."));
    for (std::size_t i = 0; i < m_boardPages.size(); ++i) {
        const std::string& caption = m_boardPages[i]->definition().caption;
        m_tab.InsertItem(int(i) + 1, QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    }
    m_tab.SetCurSel(0);

    if (m_pShownPage != nullptr) {
        m_pShownPage->hide();
        m_pShownPage = nullptr;
    }
    m_dlgHelp.show();
    for (auto& page : m_boardPages)
        page->hide();
    m_pShownPage = &m_dlgHelp;
    updateFocusTaking();
    updateAboveFullscreen();
}

void CVekDozov2Dlg::OnSelchangeTab()
{
    if (m_pShownPage != nullptr) {
        m_pShownPage->hide();
        m_pShownPage = nullptr;
    }

    for (auto& page : m_boardPages)
        page->SetSeeThroughBackground(m_bTransparentBackground);

    // Tab positions in order: settings page, then the boards. Any other selection shows no page.
    std::vector<QWidget*> pages{&m_dlgHelp};
    for (auto& page : m_boardPages)
        pages.push_back(page.get());
    const int selected = m_tab.GetCurSel();
    for (std::size_t position = 0; position < pages.size(); ++position)
        pages[position]->setVisible(int(position) == selected);
    if (selected >= 0 && selected < int(pages.size()))
        m_pShownPage = pages[std::size_t(selected)];
    refreshColourKeyShape();
    updateFocusTaking();
    updateAboveFullscreen();
}

void CVekDozov2Dlg::updateAboveFullscreen()
{
    if (!m_fullscreenWatch)
        return;
    // The settings page, and the manual opened from it, are never shown above a fullscreen window: the
    // player could be kept from the game's own dialogs. Choosing that tab on the copy sends the tab control
    // home, under the game.
    const bool boardShown = shownBoardPage() != nullptr;
    m_fullscreenWatch->setEnabled(m_effects.staysOnTop() && boardShown && isVisible() && !isMinimized());
}

void CVekDozov2Dlg::setTabAbove(bool above)
{
    m_wantTabAbove = above;
    // Not from inside the call that changed it: that can be a click on the tab control itself, which is
    // then still handling its press.
    if (m_tabMoveQueued)
        return;
    m_tabMoveQueued = true;
    QMetaObject::invokeMethod(this, &CVekDozov2Dlg::placeTab, Qt::QueuedConnection);
}

void CVekDozov2Dlg::placeTab()
{
    m_tabMoveQueued = false;
    if (m_wantTabAbove == m_tabAbove)
        return;
    const QRect tabGeometry = m_tab.geometry();
    if (m_wantTabAbove) {
        // The inside of the window, exactly where it is on the screen.
        m_aboveSurface.setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
        m_tab.setParent(&m_aboveSurface);
    } else {
        // Hidden before the tab control leaves it, so that it never shows empty.
        if (m_fullscreenWatch)
            m_fullscreenWatch->setSurface(nullptr);
        m_aboveSurface.hide();
        m_tab.setParent(this);
    }
    m_tabAbove = m_wantTabAbove;
    m_tab.setGeometry(tabGeometry);
    m_tab.show();
    if (m_tabAbove)
        m_surfaceEffects.setAlpha(&m_aboveSurface, m_effects.alpha());
    refreshColourKeyShape();
    if (m_tabAbove) {
        m_aboveSurface.show();
        m_aboveSurface.raise();
        // Cut again now that the copy has its native window: under a compositor the see-through spots leave
        // only its input shape (see WindowEffects). Its native window is never asked for sooner, with
        // winId(): that would make every widget of this window a native window of its own.
        refreshColourKeyShape();
        m_surfaceEffects.setClickThrough(&m_aboveSurface, m_clickThrough);
        if (m_fullscreenWatch)
            m_fullscreenWatch->setSurface(&m_aboveSurface);
    }
}

QWidget& CVekDozov2Dlg::tabHolder()
{
    return m_tabAbove ? m_aboveSurface : *this;
}

vek::WindowEffects& CVekDozov2Dlg::tabHolderEffects()
{
    return m_tabAbove ? m_surfaceEffects : m_effects;
}

void CVekDozov2Dlg::updateFocusTaking()
{
    // A board is played beside the game, which keeps the keyboard: a click on the overlay then acts
    // without taking the focus, as the window's input hint tells the window manager. The settings page
    // takes it, for its list and track bar.
    const bool takesFocus = m_pShownPage == nullptr || m_pShownPage == &m_dlgHelp || m_focusRequested;
    if (windowHandle() != nullptr)
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, !takesFocus); // no re-creation when shown
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !takesFocus);
}

void CVekDozov2Dlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!children().isEmpty())
        LayoutTab(LayoutMode::Apply);
    if (m_pShownPage == nullptr)
        return;
    const int width = m_tab.width();
    const int height = m_tab.height();
    placePage(m_dlgHelp, width, height);
    for (auto& page : m_boardPages)
        placePage(*page, width, height);
    refreshColourKeyShape();
}

QRect CVekDozov2Dlg::ClampSizingRect(QRect proposed, Qt::Edges draggedEdges)
{
    if (proposed.width() < kMinDragWidth) {
        if (draggedEdges & Qt::LeftEdge)
            proposed.setLeft(proposed.right() + 1 - kMinDragWidth);
        else
            proposed.setWidth(kMinDragWidth);
    }
    if (proposed.height() < kMinDragHeight) {
        if (draggedEdges & Qt::TopEdge)
            proposed.setTop(proposed.bottom() + 1 - kMinDragHeight);
        else
            proposed.setHeight(kMinDragHeight);
    }
    return proposed;
}

void CVekDozov2Dlg::OnHookKey(const HookKeyRecord& record)
{
    for (auto& page : m_boardPages)
        page->OnHookKey(record);
    if (record.isRelease())
        return;
    // Only bound keys ever get here; a code of no action shows nothing.
    const std::string heard = vek::lastKeyText(record.virtualKey, m_keyBindings, &m_keyLayout);
    if (!heard.empty())
        m_dlgHelp.SetLastKey(QString::fromStdString(heard));
    // The toggles act whichever tab is shown, but not while a dialog of the overlay (the key dialog
    // waiting for the very key, the manual) has the player's attention. The window itself runs modal.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this)
        return;
    if (record.virtualKey == vek::vk::kShowHide)
        ToggleShown();
    else if (record.virtualKey == vek::vk::kClickThrough)
        ToggleClickThrough();
}

void CVekDozov2Dlg::ToggleShown()
{
    if (!isHidden()) {
        // A move that ended just now is kept before the window goes: hidden, its frame is not there.
        if (m_moveSettle.isActive()) {
            m_moveSettle.stop();
            onMoveSettled();
        }
        // The client's place, which the window manager frames the same way when it maps the window
        // again; not the frame's, whose margins Qt may not know at that moment.
        m_hiddenAt = geometry().topLeft();
        m_hidingByToggle = true;
        hide();
        m_hidingByToggle = false;
        return;
    }
    // The game keeps the keyboard. The window maps with a user time of 0, which tells the window manager
    // not to hand it the focus (Qt reads the attribute of that name only when it makes the native window,
    // and this property of the window at each show); and not as the application's modal window, which the
    // overlay's dialog is while it runs, as Qt asks for the focus for that one when it maps. The modality
    // is given back at once for what reads it; it takes effect at a show only.
    const Qt::WindowModality modality = windowModality();
    setWindowModality(Qt::NonModal);
    QWindow* handle = windowHandle();
    if (handle != nullptr)
        handle->setProperty("_q_showWithoutActivating", true);
    show();
    if (handle != nullptr)
        handle->setProperty("_q_showWithoutActivating", QVariant());
    setWindowModality(modality);
    // A window manager may place a window that maps again as a new one: it is put back wherever it goes
    // until it has kept still.
    m_puttingBack = true;
    putBack();
    m_moveSettle.start();
}

void CVekDozov2Dlg::ToggleClickThrough()
{
    m_clickThrough = !m_clickThrough;
    for (auto& page : m_boardPages)
        page->SetClickThroughMark(m_clickThrough);
    // The mark is one of the controls a see-through board keeps.
    refreshColourKeyShape();
    // The window and, while it holds the tab control, its copy above a fullscreen window.
    m_effects.setClickThrough(this, m_clickThrough);
    if (m_tabAbove)
        m_surfaceEffects.setClickThrough(&m_aboveSurface, m_clickThrough);
}

void CVekDozov2Dlg::setVisible(bool visible)
{
    // A dialog that hides leaves its exec(), which would end the overlay; hidden by the toggle it only
    // goes from the screen.
    if (!visible && m_hidingByToggle) {
        QWidget::setVisible(false);
        return;
    }
    QDialog::setVisible(visible);
}

void CVekDozov2Dlg::setKeyBindings(const vek::KeyBindings& bindings)
{
    m_keyBindings = bindings;
    if (m_keyListener != nullptr) {
        m_keyListener->setBindings(bindings);
        m_keyLayout = m_keyListener->keyboardMap();
    }
    for (auto& page : m_boardPages)
        page->SetSlotKeys(bindings, &m_keyLayout);
}

vek::KeysymTable CVekDozov2Dlg::keyboardLayout()
{
    if (m_keyListener != nullptr)
        m_keyLayout = m_keyListener->keyboardMap();
    return m_keyLayout;
}

void CVekDozov2Dlg::setOpacity(std::int32_t percent)
{
    ApplyLayeredAttributes(percent);
}

void CVekDozov2Dlg::setTopmost(std::int32_t on)
{
    m_effects.setStaysOnTop(this, on != 0);
    updateAboveFullscreen();
}

void CVekDozov2Dlg::setTransparentBackground(std::int32_t on)
{
    if (on != 0) {
        m_bTransparentBackground = true;
        ApplyLayeredAttributes(0);
    } else {
        // The window keeps its colour key until the next opacity.
        m_bTransparentBackground = false;
    }
}

void CVekDozov2Dlg::setAlarmSwitch(std::int32_t on)
{
    m_bAlarmSwitch = on != 0;
    for (auto& page : m_boardPages)
        page->SetAlarmSwitch(m_bAlarmSwitch);
    // It silences the voice too, and what waits to be said.
    if (m_voiceAnnouncer != nullptr)
        m_voiceAnnouncer->setAlarmSwitch(m_bAlarmSwitch);
}

void CVekDozov2Dlg::setAlarmKind(std::int32_t kind)
{
    for (auto& page : m_boardPages)
        page->SetAlarmKind(kind);
}

void CVekDozov2Dlg::setMouseOption(std::int32_t on)
{
    for (auto& page : m_boardPages)
        page->SetMouseOption(on);
}

void CVekDozov2Dlg::SetVoice(vek::VoiceAnnouncer* announcer, vek::VoiceWorker* worker)
{
    m_voiceAnnouncer = announcer;
    m_voiceWorker = worker;
    if (m_voiceWorker != nullptr)
        m_voiceWorker->setListener(this);
}

void CVekDozov2Dlg::setSpokenAlarm(std::int32_t on)
{
    m_bSpokenAlarm = on != 0 && m_voiceAnnouncer != nullptr;
    vek::SpokenAlarm* const voice = m_bSpokenAlarm ? m_voiceAnnouncer : nullptr;
    for (auto& page : m_boardPages)
        page->board().setSpokenAlarm(voice);
    if (!m_bSpokenAlarm) {
        // The recordings are not used while the voice is off.
        m_dlgHelp.SetVoiceStatus(QString());
        return;
    }
    // On the worker's own thread; the player's recordings are read again, so a file dropped in since
    // is used from now on.
    if (m_voiceWorker != nullptr)
        m_voiceWorker->prepare();
}

void CVekDozov2Dlg::voicePrepared(const vek::VoiceWorker::Preparation& preparation)
{
    const QString text = QString::fromStdString(vek::voiceStatusText(preparation));
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (m_bSpokenAlarm)
                m_dlgHelp.SetVoiceStatus(text);
        },
        Qt::QueuedConnection);
}

int CVekDozov2Dlg::AlphaForPercent(std::int32_t percent)
{
    // Clamped rather than cut to eight bits, so that 101 % stays opaque instead of nearly invisible.
    const double alpha = percent * 255.0 / 100.0;
    return static_cast<int>(std::clamp(alpha, 0.0, 255.0));
}

void CVekDozov2Dlg::ApplyLayeredAttributes(std::int32_t percent)
{
    const int alpha = AlphaForPercent(percent);
    if (m_bTransparentBackground) {
        // Colour-key mode: fully opaque, magenta areas see-through and click-through.
        m_layeredMode = LayeredMode::ColourKey;
        m_effects.setAlpha(this, 255);
    } else {
        m_layeredMode = LayeredMode::Alpha;
        m_effects.setAlpha(this, alpha);
    }
    if (m_tabAbove)
        m_surfaceEffects.setAlpha(&m_aboveSurface, m_effects.alpha());
    refreshColourKeyShape();
}

void CVekDozov2Dlg::refreshColourKeyShape()
{
    // The window's own strip outside the tab control is painted as the mode has it (paintEvent).
    update(QRegion(rect()).subtracted(m_tab.geometry()));
    const vek::BoardPage* board = shownBoardPage();

    // The window that holds the tab control now: this one, or its copy above a fullscreen window.
    QWidget& holder = tabHolder();
    vek::WindowEffects& effects = tabHolderEffects();
    if (m_layeredMode != LayeredMode::ColourKey || board == nullptr || !board->backgroundIsColourKey()) {
        effects.setShape(&holder, QRegion());
        return;
    }
    // Only the row of tab captions and the board's controls stay: every other pixel of the window that
    // holds the tab control, the frame around the page and the strip below the tab control included, is
    // background and goes.
    const QRect pageRect(board->mapTo(&holder, QPoint(0, 0)), board->size());
    QRegion keep(QRect(m_tab.tabBar()->mapTo(&holder, QPoint(0, 0)), m_tab.tabBar()->size()));
    keep += board->controlsRegion().translated(pageRect.topLeft()).intersected(m_tab.geometry());
    effects.setShape(&holder, keep);
}

const vek::BoardPage* CVekDozov2Dlg::shownBoardPage() const
{
    for (const auto& page : m_boardPages)
        if (m_pShownPage == page.get())
            return page.get();
    return nullptr;
}

bool CVekDozov2Dlg::seeThroughBoardShown() const
{
    const vek::BoardPage* board = shownBoardPage();
    return m_layeredMode == LayeredMode::ColourKey && board != nullptr && board->backgroundIsColourKey();
}

void CVekDozov2Dlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!seeThroughBoardShown())
        return;
    // What the window paints itself outside its tab control is background too: left transparent, for a
    // compositor to show what lies beneath (without one, the window's shape cuts it out).
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& part : QRegion(rect()).subtracted(m_tab.geometry()))
        painter.fillRect(part, Qt::transparent);
}

void CVekDozov2Dlg::stopBoards()
{
    if (m_boardsStopped)
        return;
    m_boardsStopped = true;
    for (auto& page : m_boardPages)
        page->StopLoops();
}

void CVekDozov2Dlg::closeEvent(QCloseEvent* event)
{
    // A move that ended just now is kept all the same.
    if (m_moveSettle.isActive()) {
        m_moveSettle.stop();
        onMoveSettled();
    }
    // The loops stop and are joined before any page window goes.
    stopBoards();
    QDialog::closeEvent(event);
}

void CVekDozov2Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_effects.windowShown(this);
    updateAboveFullscreen();
    if (!m_sinceShown.isValid()) {
        m_sinceShown.start();
        m_shownAt = framePlace();
    }
}

void CVekDozov2Dlg::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs, as in every tabbed window.
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const int count = m_tab.tabBar()->count();
        if (count > 0) {
            const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
            m_tab.SetCurSel((m_tab.GetCurSel() + (back ? count - 1 : 1)) % count);
        }
        event->accept();
        return;
    }
    // Escape would end the dialog and lose every running timer: only the close button ends the overlay.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
