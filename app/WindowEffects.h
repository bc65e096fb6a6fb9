#pragma once

#include <QRegion>

class QWidget;

namespace vek {

// The window effects of the overlay on X11: whole-window opacity (honoured by compositors through
// _NET_WM_WINDOW_OPACITY), see-through and click-through areas through an X shape, and the window
// manager's above state. On other platforms the calls only keep their state.
class WindowEffects
{
public:
    // Alpha 0 to 255 over the whole window.
    void setAlpha(QWidget* window, int alpha);
    // The window keeps only the given region (in its own coordinates); an empty region keeps all.
    void setShape(QWidget* window, const QRegion& keep);
    // Puts the window into the window manager's above band or takes it out, without re-creating it.
    void setStaysOnTop(QWidget* window, bool on);
    // Re-applies the above state once the window is mapped.
    void windowShown(QWidget* window);

    int alpha() const { return m_alpha; }
    bool staysOnTop() const { return m_staysOnTop; }
    const QRegion& shape() const { return m_shape; }

private:
    void sendAboveState(QWidget* window, bool on);

    int m_alpha = 255;
    bool m_staysOnTop = false;
    QRegion m_shape;
};

}  // namespace vek
