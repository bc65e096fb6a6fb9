#pragma once

#include <QFont>
#include <QRect>

namespace vek {

// Converts dialog units into pixels through a font's metrics, the way dialog units are defined: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth of
// its height. Layouts in dialog units thus follow the font and the screen's scaling.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

// The dialog fonts of the templates, in the program's UI font family.
QFont dialogFont(int pointSize);

} // namespace vek
