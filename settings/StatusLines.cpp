#include "settings/StatusLines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vek {

namespace {

// Space between two lines, and the plate's margin around a line, in pixels.
constexpr int kGap = 2;
constexpr int kPlateX = 3;
constexpr int kPlateY = 1;

QString markOf(StatusTone tone)
{
    switch (tone) {
    case StatusTone::Good:
        return QStringLiteral("✔ ");
    case StatusTone::Problem:
        return QStringLiteral("✖ ");
    case StatusTone::Plain:
        break;
    }
    return {};
}

// A path reads best with its start and its file name: it is shortened in the middle.
Qt::TextElideMode elisionOf(int index)
{
    return index == int(StatusLine::SettingsFile) ? Qt::ElideMiddle : Qt::ElideRight;
}

} // namespace

StatusLines::StatusLines(QWidget& page) : m_page(page)
{
    for (Line& line : m_lines) {
        line.label = std::make_unique<QLabel>(&page);
        line.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line.label->setAutoFillBackground(false); // the page paints the plate below it
        line.label->setTextFormat(Qt::PlainText);
        line.label->hide();
    }
}

StatusLines::~StatusLines()
{
    // The labels are the page's children: they go with these pointers, before the page.
    for (Line& line : m_lines)
        line.label.reset();
}

QColor StatusLines::colourOf(StatusTone tone)
{
    switch (tone) {
    case StatusTone::Good:
        return QColor(128, 232, 144);
    case StatusTone::Problem:
        return QColor(255, 200, 92);
    case StatusTone::Plain:
        break;
    }
    return QColor(238, 242, 250);
}

QColor StatusLines::plateColour()
{
    // Dark enough that every tone reads at well over 4.5:1 whatever the picture holds behind it, the
    // moon included; a little of the picture still shows through.
    return QColor(6, 8, 18, 216);
}

void StatusLines::setAreas(const QRect& top, const QRect& bottom, const QFont& font)
{
    m_top = top;
    m_bottom = bottom;
    for (Line& line : m_lines)
        line.label->setFont(font);
    layout();
}

void StatusLines::set(StatusLine which, const QString& text, StatusTone tone)
{
    Line& line = m_lines[std::size_t(which)];
    if (line.text == text && line.tone == tone)
        return;
    line.text = text;
    line.tone = tone;
    QPalette palette = line.label->palette();
    palette.setColor(QPalette::WindowText, colourOf(tone));
    line.label->setPalette(palette);
    line.label->setAccessibleName(text);
    line.label->setAccessibleDescription(text);
    line.label->setToolTip(text);
    layout();
}

QString StatusLines::text(StatusLine line) const
{
    return m_lines[std::size_t(line)].text;
}

StatusTone StatusLines::tone(StatusLine line) const
{
    return m_lines[std::size_t(line)].tone;
}

QLabel& StatusLines::label(StatusLine line)
{
    return *m_lines[std::size_t(line)].label;
}

const QLabel& StatusLines::label(StatusLine line) const
{
    return *m_lines[std::size_t(line)].label;
}

QString StatusLines::shown(const Line& line) const
{
    return markOf(line.tone) + line.text;
}

void StatusLines::layout()
{
    layoutArea(m_top, 0, int(StatusLine::LastKey));
    layoutArea(m_bottom, int(StatusLine::SettingsFile), kStatusLineCount - 1);
    m_page.update();
}

void StatusLines::layoutArea(const QRect& area, int first, int last)
{
    std::vector<int> present;
    for (int i = first; i <= last; ++i) {
        if (!m_lines[std::size_t(i)].text.isEmpty()) {
            present.push_back(i);
        } else {
            // Cleared too: a label without an accessible name of its own is announced by its text.
            m_lines[std::size_t(i)].label->clear();
            m_lines[std::size_t(i)].label->hide();
        }
    }
    if (area.isEmpty() || present.empty())
        return;
    const int width = area.width();
    const int row = QFontMetrics(m_lines[std::size_t(first)].label->font()).height();

    // Whole lines, wrapped, when they all fit; the place line always keeps to one row.
    const auto wrappedHeight = [&](int i) {
        QLabel& label = *m_lines[std::size_t(i)].label;
        if (elisionOf(i) == Qt::ElideMiddle)
            return row;
        label.setWordWrap(true);
        label.setText(shown(m_lines[std::size_t(i)]));
        return std::max(row, label.heightForWidth(width));
    };
    int needed = -kGap;
    for (int i : present)
        needed += wrappedHeight(i) + kGap;
    const bool wrap = needed <= area.height();
    // Otherwise one row each; lines beyond the room go, the place line first, then from the last.
    const int rows = std::max(1, (area.height() + kGap) / (row + kGap));
    if (!wrap) {
        while (int(present.size()) > rows) {
            const auto place = std::find(present.begin(), present.end(), int(StatusLine::SettingsFile));
            const auto dropped = place != present.end() ? place : present.end() - 1;
            m_lines[std::size_t(*dropped)].label->hide();
            present.erase(dropped);
        }
    }

    int y = area.top();
    for (int i : present) {
        Line& line = m_lines[std::size_t(i)];
        QLabel& label = *line.label;
        const QFontMetrics metrics(label.font());
        const QString full = shown(line);
        int height = row;
        int lineWidth = 0;
        if (wrap && elisionOf(i) != Qt::ElideMiddle) {
            label.setWordWrap(true);
            label.setText(full);
            height = std::max(row, label.heightForWidth(width));
            lineWidth = height > row ? width : std::min(width, metrics.horizontalAdvance(full) + 1);
        } else {
            label.setWordWrap(false);
            const QString fitted = metrics.elidedText(full, elisionOf(i), width);
            label.setText(fitted);
            lineWidth = std::min(width, metrics.horizontalAdvance(fitted) + 1);
        }
        label.setGeometry(area.left(), y, lineWidth, height);
        label.show();
        y += height + kGap;
    }
}

void StatusLines::paintPlates(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plateColour());
    for (const Line& line : m_lines) {
        if (line.label->isHidden() || line.text.isEmpty())
            continue;
        painter.drawRoundedRect(QRectF(line.label->geometry().adjusted(-kPlateX, -kPlateY, kPlateX, kPlateY)),
                                3, 3);
    }
    painter.restore();
}

} // namespace vek
