#pragma once

#include <QColor>
#include <QPixmap>

class QPainter;
class QWidget;

namespace vek {

// A picture drawn stretched over a whole widget. The stretched copy is made once per picture and size,
// not on every paint. It is filtered rather than made by dropping lines: the manual's text pictures
// shrink by a few pixels, and dropped lines cut strokes out of their letters.
//
// With a colour key, every pixel of exactly that colour is drawn fully transparent, replacing what the
// widget's parents painted there: on a window with an alpha channel a compositor then shows whatever
// lies beneath the window, and no pixel of the key colour ever reaches the screen.
class StretchedPicture
{
public:
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    // An invalid colour (the default) draws the picture as it is.
    void setColourKey(const QColor& key);
    // True when a colour key is set and the picture holds at least one pixel of it.
    bool hasKeyedPixels() const { return m_keyed; }
    // Fills the widget with the picture, or with its window colour while there is none.
    void paint(QPainter& painter, const QWidget& widget);

private:
    void prepare();

    QPixmap m_picture;
    QColor m_key;
    QPixmap m_source; // the picture with its key-coloured pixels made transparent
    bool m_keyed = false;
    QPixmap m_stretched;
};

} // namespace vek
