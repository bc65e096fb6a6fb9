#pragma once

#include <QPixmap>

class QPainter;
class QWidget;

namespace vek {

// A picture drawn stretched over a whole widget. The stretched copy is made once per picture and size,
// not on every paint. It is filtered rather than made by dropping lines: the manual's text pictures
// shrink by a few pixels, and dropped lines cut strokes out of their letters. A plain colour, such as
// the see-through magenta, stays exactly that colour.
class StretchedPicture
{
public:
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    // Fills the widget with the picture, or with its window colour while there is none.
    void paint(QPainter& painter, const QWidget& widget);

private:
    QPixmap m_picture;
    QPixmap m_stretched;
};

}  // namespace vek
