#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vek {

namespace {

int mulDivRounded(int value, int numerator, int denominator, double scale)
{
    return static_cast<int>(std::lround(double(value) * numerator * scale / denominator));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font, double scale) : m_scale(scale)
{
    const QFontMetricsF metrics(font);
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(sample) / sample.size())));
    m_baseY = std::max(1, static_cast<int>(std::lround(metrics.height())));
}

int DialogUnits::x(int units) const
{
    return mulDivRounded(units, m_baseX, 4, m_scale);
}
int DialogUnits::y(int units) const
{
    return mulDivRounded(units, m_baseY, 8, m_scale);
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

namespace vek {

void orderTabByPlace(QWidget& page)
{
    std::vector<QWidget*> controls;
    for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() & Qt::TabFocus)
            controls.push_back(child);
    }
    // Row by row: a control starts a new row when its middle lies clearly below the last row's.
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().center().y() < b->geometry().center().y();
    });
    constexpr int kSameRow = 8;
    std::vector<std::vector<QWidget*>> rows;
    for (QWidget* control : controls) {
        if (rows.empty() ||
            control->geometry().center().y() - rows.back().front()->geometry().center().y() > kSameRow)
            rows.emplace_back();
        rows.back().push_back(control);
    }
    QWidget* previous = nullptr;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        for (QWidget* control : row) {
            if (previous != nullptr)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

} // namespace vek
