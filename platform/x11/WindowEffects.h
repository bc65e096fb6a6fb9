#pragma once

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>

namespace vek {

// The window effects of the overlay on X11: whole-window opacity (honoured by compositors through
// _NET_WM_WINDOW_OPACITY), see-through and click-through areas, and the window manager's above state.
// On other platforms the calls only keep their state.
//
// See-through areas take one of two forms. With no compositor the X server draws windows itself and
// ignores their alpha: the areas are cut out of the window with a bounding shape. Under a compositor
// (a compositing manager on X11, or XWayland, which hands the whole window to the Wayland compositor
// with its alpha and without its shape) the window draws those areas fully transparent itself, and a
// bounding shape would only keep those transparent pixels from ever reaching the window's picture;
// there the areas are cut out of the window's input shape alone, so that clicks still pass through.
// A compositor that starts or stops while areas are cut out has them cut out anew in its way.
class WindowEffects
{
public:
    WindowEffects();
    ~WindowEffects();
    WindowEffects(const WindowEffects&) = delete;
    WindowEffects& operator=(const WindowEffects&) = delete;

    // Alpha 0 to 255 over the whole window.
    void setAlpha(QWidget* window, int alpha);
    // The window keeps only the given region (in its own coordinates); an empty region keeps all.
    void setShape(QWidget* window, const QRegion& keep);
    // While on, no part of the window takes the pointer: its input shape is empty, and every click goes to
    // the window beneath. What the window shows, its shape included, stays as it is. The window must have
    // its native window; one made later is given the state by calling this again.
    void setClickThrough(QWidget* window, bool on);
    bool clickThrough() const { return m_clickThrough; }
    // Puts the window into the window manager's above band or takes it out, without re-creating it.
    void setStaysOnTop(QWidget* window, bool on);
    // Re-applies the above state once the window is mapped.
    void windowShown(QWidget* window);

    int alpha() const { return m_alpha; }
    bool staysOnTop() const { return m_staysOnTop; }
    const QRegion& shape() const { return m_shape; }
    // True while the shape is cut out of the input shape only, the window's alpha doing the rest.
    bool shapeIsInputOnly() const { return m_inputOnly; }

    // True when something composites this window with its alpha: a compositing manager holds the
    // screen's selection or the server is XWayland, and the window has a visual with alpha.
    static bool isComposited(QWidget* window);

private:
    class CompositorWatch;

    void sendAboveState(QWidget* window, bool on);
    void applyShape(QWidget* window, const QRegion& keep, bool inputOnly);
    void applyInputShape(QWidget* window);
    void compositorChanged();

    int m_alpha = 255;
    bool m_staysOnTop = false;
    QRegion m_shape;
    bool m_inputOnly = false;
    bool m_clickThrough = false;
    QPointer<QWidget> m_shaped; // the window the shape was last set on
    std::unique_ptr<CompositorWatch> m_watch;
};

} // namespace vek
