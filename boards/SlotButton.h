#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A board's slot view: several lines of text under a 24 x 24 icon, on a brushed-metal face.
class SlotButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SlotButton(QWidget* parent = nullptr);

    // Both repaint only when something changed.
    void setSlotText(const QString& text);
    void setSlotIcon(int iconId);
    int slotIcon() const { return m_iconId; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& shade();

    int m_iconId = 0;
    QPixmap m_icon;
    QPixmap m_shade;  // the metal face, made once per size
};

namespace vek {
// The metal face: random diagonal strokes over a diagonal gradient with noise, from the button colours.
QImage makeMetalShade(QSize size, QColor face, int granularity, int highlight, quint32 seed);
}  // namespace vek
