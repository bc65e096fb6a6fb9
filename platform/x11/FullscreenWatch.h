#pragma once

#include "platform/x11/FullscreenCoverRules.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace vek {

// Tells the overlay when a focused fullscreen window hides it, so that it can show its board on an
// override-redirect copy above that window, and keeps the copy on top while it is shown. The rules are
// FullscreenCoverRules'; this reads the facts from the X server and acts on the answers.
//
// It listens on Qt's own X connection, to events only; nothing is polled:
//  - the root's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST_STACKING (PropertyNotify, which Qt already selects
//    on the root for itself): which window has the focus, and whether the manager stacked it above the
//    overlay;
//  - the active window's _NET_WM_STATE (PropertyNotify) and geometry (ConfigureNotify): whether it is
//    fullscreen, and where;
//  - while the copy is shown, and only then, the root's substructure (ConfigureNotify, MapNotify,
//    CirculateNotify): a window put above the copy. Qt asks for none of these root events, so they end here:
//    Qt would take every ConfigureNotify on the root for a change of the screens.
// Only while enabled: with 항상 위로 off or the settings page shown it reads nothing and selects nothing.
// A window of this program never counts as the fullscreen window, and its event selection is never touched.
class FullscreenWatch final : public QAbstractNativeEventFilter
{
public:
    // The overlay is the managed main window. `covered` is told, on the user-interface thread and on
    // changes only, that the copy is to be shown (true) or hidden (false).
    FullscreenWatch(QWidget* overlay, std::function<void(bool covered)> covered);
    ~FullscreenWatch() override;
    FullscreenWatch(const FullscreenWatch&) = delete;
    FullscreenWatch& operator=(const FullscreenWatch&) = delete;

    // On while 항상 위로 is on and a board is shown. Turned off, it tells covered(false) when the copy was
    // shown. Either way it looks at the desktop anew, as after the overlay was minimized or restored.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // The copy's window while it is shown, raised at once and after each window put above it; null once
    // it is hidden.
    void setSurface(QWidget* surface);
    bool covering() const { return m_rules.covering(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void evaluate();
    void apply(bool covering);
    void watchActive(std::uint32_t active);
    void selectOnRoot(std::uint32_t mask);
    bool isOwnWindow(std::uint32_t window) const;
    std::uint32_t readActiveWindow();
    bool isFullscreen(std::uint32_t window);
    bool readRect(std::uint32_t window, ScreenRect& rect);
    bool isViewable(std::uint32_t window);
    ActiveWindowFacts::Stacking readStacking(std::uint32_t window);
    void stackingChanged(const StackingChange& change);

    QPointer<QWidget> m_overlay;
    std::function<void(bool)> m_covered;
    FullscreenCoverRules m_rules;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeAtom = 0;
    std::uint32_t m_stateAtom = 0;
    std::uint32_t m_fullscreenAtom = 0;
    std::uint32_t m_stackingAtom = 0;
    std::uint32_t m_rootMask = 0; // this connection's own selection on the root before the watch added to it
    bool m_rootMaskRead = false;
    bool m_qtSelectsSubstructure = false;
    bool m_substructureSelected = false;
    bool m_enabled = false;
    bool m_shown = false; // what covered() was last told
    std::uint32_t m_active = 0;
    std::uint32_t m_surface = 0;
};

} // namespace vek
