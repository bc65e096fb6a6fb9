#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace vek {

// Converts dialog units into pixels through a font's metrics, the way dialog units are defined: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth of
// its height. Layouts in dialog units thus follow the font and the screen's scaling. A scale below 1
// shrinks the whole layout alike, for a page that has less room than its template asks.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font, double scale = 1.0);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
    double m_scale;
};

// The dialog fonts of the templates, in the program's UI font family.
QFont dialogFont(int pointSize);

// Makes Tab follow the page's focusable controls as they are laid out: top to bottom, and left to right
// along a row (controls whose middles are within a few pixels of one height share a row).
void orderTabByPlace(QWidget& page);

} // namespace vek
