#include "boards/SlotButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyleOptionButton>
#include <algorithm>

#include "app/Resources.h"

namespace {

constexpr int kIconSize = 24;
constexpr int kGranularity = 8;
constexpr int kHighlight = 10;
constexpr qreal kSmallestLineScale = 0.7;

int clampChannel(int value) { return std::clamp(value, 0, 255); }

}  // namespace

namespace vek {

SlotLine fitSlotLine(const QFont& font, const QString& line, int width)
{
    const QFontMetricsF metrics(font);
    const qreal natural = metrics.horizontalAdvance(line);
    if (natural <= width || natural <= 0)
        return {font, line};
    QFont smaller = font;
    const qreal scale = std::max(kSmallestLineScale, qreal(width) / natural);
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    // Sizes are rounded on the way to the glyphs: step down until the line truly fits.
    for (int step = 0; step < 4 && QFontMetricsF(smaller).horizontalAdvance(line) > width; ++step) {
        if (smaller.pointSizeF() > 0 && smaller.pointSizeF() * 0.95 >= font.pointSizeF() * kSmallestLineScale)
            smaller.setPointSizeF(smaller.pointSizeF() * 0.95);
        else
            break;
    }
    return {smaller, QFontMetrics(smaller).elidedText(line, Qt::ElideRight, width)};
}

QImage makeMetalShade(QSize size, QColor face, int granularity, int highlight, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    if (size.isEmpty())
        return image;
    QRandomGenerator random(seed);
    const int w = size.width();
    const int h = size.height();
    const int span = std::max(1, w + h - 2);
    const int r = face.red(), g = face.green(), b = face.blue();

    // Diagonal gradient, lighter at the top left by the highlight, with per-pixel noise.
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int ramp = highlight * 2 - (x + y) * highlight * 4 / span;
            const int noise = int(random.bounded(granularity + 1)) - granularity / 2;
            const int delta = ramp + noise;
            line[x] = qRgb(clampChannel(r + delta), clampChannel(g + delta), clampChannel(b + delta));
        }
    }

    // Random diagonal strokes, a little lighter or darker than what lies beneath.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int strokes = (w * h) / 40;
    for (int i = 0; i < strokes; ++i) {
        const int x = int(random.bounded(w + h)) - h;
        const int y = int(random.bounded(h));
        const int length = 3 + int(random.bounded(std::max(4, granularity * 2)));
        const int shift = int(random.bounded(2 * highlight + 1)) - highlight;
        painter.setPen(QColor(clampChannel(r + shift), clampChannel(g + shift), clampChannel(b + shift)));
        painter.drawLine(x, y, x + length, y + length);
    }
    return image;
}

}  // namespace vek

SlotButton::SlotButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
}

void SlotButton::setSlotText(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);  // repaints and tells the accessibility bus
}

void SlotButton::setSlotIcon(int iconId)
{
    if (iconId == m_iconId)
        return;
    m_iconId = iconId;
    m_icon = vek::loadIcon(iconId).pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF());
    update();
}

QSize SlotButton::sizeHint() const { return QSize(80, 72); }

const QPixmap& SlotButton::shade()
{
    const QSize pixels = size() * devicePixelRatioF();
    if (m_shade.size() != pixels) {
        const QColor face = palette().color(QPalette::Button);
        m_shade = QPixmap::fromImage(vek::makeMetalShade(pixels, face, kGranularity, kHighlight,
                                                         quint32(pixels.width() * 7919 + pixels.height())));
        m_shade.setDevicePixelRatio(devicePixelRatioF());
    }
    return m_shade;
}

void SlotButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.drawPixmap(0, 0, shade());

    // A raised bevel, sunken while pressed; a light rim while the pointer is over the button.
    const bool down = isDown();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Shadow);
    painter.setPen(down ? dark : light);
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(down ? light : dark);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    if (underMouse() && isEnabled()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(area.adjusted(1, 1, -2, -2));
    }

    const int offset = down ? 1 : 0;
    const QFontMetrics metrics(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    // Trailing line feeds end a line; they add no empty line below the text.
    int lineCount = int(lines.size());
    while (lineCount > 0 && lines.at(lineCount - 1).isEmpty())
        --lineCount;
    // Four lines under the icon only just fit a slot button: when they do not, the gap under the icon
    // goes first, then the lines move closer together, so that the countdown on the last line stays whole.
    const int room = area.height() - 2;  // inside the bevel
    const int iconHeight = m_icon.isNull() ? 0 : kIconSize;
    int gap = m_icon.isNull() ? 0 : 2;
    int lineStep = metrics.height();
    if (iconHeight + gap + lineCount * lineStep > room)
        gap = 0;
    if (lineCount > 0 && iconHeight + lineCount * lineStep > room)
        lineStep = std::max(metrics.ascent(), (room - iconHeight) / lineCount);
    const int blockHeight = iconHeight + gap + lineCount * lineStep;
    int y = std::max(1, (area.height() - blockHeight) / 2) + offset;

    if (!m_icon.isNull()) {
        painter.drawPixmap((area.width() - kIconSize) / 2 + offset, y, m_icon);
        y += iconHeight + gap;
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (int i = 0; i < lineCount; ++i) {
        const vek::SlotLine line = vek::fitSlotLine(font(), lines.at(i), area.width() - 4);
        painter.setFont(line.font);
        painter.drawText(QRect(2 + offset, y, area.width() - 4, lineStep),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line.text);
        y += lineStep;
    }
}
