#pragma once

#include <QAbstractButton>
#include <QFont>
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
// How a slot button draws one line of its text: in the button's font when it fits the width; else in a
// smaller font, down to 70 % of the size, so that the long marks stay whole; cut with an ellipsis only
// when even that is too wide.
struct SlotLine
{
    QFont font;
    QString text;
};
SlotLine fitSlotLine(const QFont& font, const QString& line, int width);

// The metal face: random diagonal strokes over a diagonal gradient with noise, from the button colours.
QImage makeMetalShade(QSize size, QColor face, int granularity, int highlight, quint32 seed);
}  // namespace vek
