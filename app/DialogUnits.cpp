#include "app/DialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace vek {

namespace {

int mulDivRounded(int value, int numerator, int denominator)
{
    return static_cast<int>(std::lround(double(value) * numerator / denominator));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(sample) / sample.size())));
    m_baseY = std::max(1, static_cast<int>(std::lround(metrics.height())));
}

int DialogUnits::x(int units) const
{
    return mulDivRounded(units, m_baseX, 4);
}
int DialogUnits::y(int units) const
{
    return mulDivRounded(units, m_baseY, 8);
}

QRect DialogUnits::rect(int xUnits, int yUnits, int width, int height) const
{
    return QRect(x(xUnits), y(yUnits), x(width), y(height));
}

QFont dialogFont(int pointSize)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

} // namespace vek
