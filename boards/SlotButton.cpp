#include "boards/SlotButton.h"

#include "core/ResourceIds.h"
#include "widgets/Resources.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

namespace {

constexpr int kIconSize = 24;
constexpr int kGranularity = 8;
constexpr int kHighlight = 10;
constexpr qreal kSmallestLineScale = 0.7;
// A running slot: its remaining time in a larger bold font, the label and mark lines a little smaller.
constexpr qreal kCountdownScale = 1.25;
constexpr qreal kOtherLineScale = 0.85;
constexpr int kLiveEdge = 3; // width of the green edge of a Live slot
// Above the icon a pixel inside the bevel will do; below the countdown the margin is kept at any cost.
constexpr int kTopMargin = 2;
constexpr int kBottomMargin = 4;

int clampChannel(int value)
{
    return std::clamp(value, 0, 255);
}

QColor mix(const QColor& from, const QColor& to, qreal amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QFont scaledFont(const QFont& font, qreal scale, bool bold)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    if (bold)
        scaled.setBold(true);
    return scaled;
}

} // namespace

namespace vek {

SlotLook slotLookForIcon(int iconId)
{
    switch (iconId) {
    case res::kIconCounting:
        return SlotLook::Counting;
    case res::kIconReadyRed:
        return SlotLook::ReadyOn;
    case res::kIconReadyGreen:
        return SlotLook::ReadyOff;
    case res::kIconLive:
        return SlotLook::Live;
    default:
        return SlotLook::Idle;
    }
}

QColor slotFaceColour(SlotLook look, const QColor& button)
{
    // Ready is light and warm, Live carries a dark edge, Counting is cool and calm: they differ in
    // lightness and along the blue-yellow axis, not only between red and green.
    switch (look) {
    case SlotLook::Counting:
        return mix(button, QColor(0x7e, 0x9c, 0xc0), 0.35);
    case SlotLook::ReadyOn:
        return mix(button, QColor(0xff, 0xb0, 0x20), 0.8);
    case SlotLook::ReadyOff:
        return mix(button, QColor(0xff, 0xc8, 0x60), 0.35);
    case SlotLook::Live:
        return mix(button, QColor(0x8c, 0xd8, 0x96), 0.4);
    case SlotLook::Idle:
        break;
    }
    return button;
}

QString slotTextWithKeyLine(const QString& text, const QString& keyLine)
{
    if (keyLine.isEmpty())
        return text;
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString first = text.left(end);
    if (!first.startsWith(QLatin1Char('[')) || !first.endsWith(QLatin1Char(']')))
        return text;
    return keyLine + (end < 0 ? QString() : text.mid(end));
}

SlotLine fitSlotLine(const QFont& font, const QString& line, int width, qreal smallestScale)
{
    const QFontMetricsF metrics(font);
    const qreal natural = metrics.horizontalAdvance(line);
    if (natural <= width || natural <= 0)
        return {font, line, nullptr};
    QFont smaller = font;
    const qreal scale = std::max(smallestScale, qreal(width) / natural);
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    // Sizes are rounded on the way to the glyphs: step down until the line truly fits.
    for (int step = 0; step < 4 && QFontMetricsF(smaller).horizontalAdvance(line) > width; ++step) {
        if (smaller.pointSizeF() > 0 && smaller.pointSizeF() * 0.95 >= font.pointSizeF() * smallestScale)
            smaller.setPointSizeF(smaller.pointSizeF() * 0.95);
        else
            break;
    }
    return {smaller, QFontMetrics(smaller).elidedText(line, Qt::ElideRight, width), nullptr};
}

SlotLine fitSlotLine(const QFont& font, const QString& line, int width)
{
    return fitSlotLine(font, line, width, kSmallestLineScale);
}

const SlotLineCache::Fitted& SlotLineCache::fit(int index, const QFont& font, const QString& line, int width,
                                                qreal smallestScale, const QWidget* widget)
{
    if (index >= m_entries.size())
        m_entries.resize(index + 1);
    Entry& entry = m_entries[index];
    if (entry.width != width || entry.smallestScale != smallestScale || entry.source != line ||
        entry.font != font) {
        entry.font = font;
        entry.source = line;
        entry.width = width;
        entry.smallestScale = smallestScale;
        auto shaped = std::make_shared<ShapedSlotLine>();
        qreal natural = -1;
        if (widget != nullptr && !line.isEmpty()) {
            // The font as a painter on the widget resolves it, so that the draw finds the glyphs ready.
            shapeSlotLine(*shaped, QFont(font.resolve(widget->font()), widget), line, widget->logicalDpiY(),
                          widget->layoutDirection());
            natural = shaped->layout.lineAt(0).horizontalAdvance();
        }
        if (natural >= 0 && natural <= width) {
            entry.fitted.line = {font, line, std::move(shaped)};
        } else {
            entry.fitted.line = fitSlotLine(font, line, width, smallestScale);
            // Another font or text than was shaped: shaped at its first draw.
            entry.fitted.line.shaped = std::make_shared<ShapedSlotLine>();
        }
        entry.fitted.height = QFontMetrics(entry.fitted.line.font).height();
        entry.fitted.sourceAscent = QFontMetrics(font).ascent();
    }
    return entry.fitted;
}

const SlotLineCache::Fonts& SlotLineCache::fontsFor(const QFont& font)
{
    if (m_base != font) {
        m_base = font;
        m_fonts = {scaledFont(font, kCountdownScale, true), scaledFont(font, kOtherLineScale, false)};
    }
    return m_fonts;
}

void shapeSlotLine(ShapedSlotLine& shaped, const QFont& font, const QString& text, int dpi,
                   Qt::LayoutDirection direction)
{
    // As drawText lays out a line: left-aligned with trailing spaces counted, on a line too wide to wrap.
    QTextLayout& layout = shaped.layout;
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(0x01000000);
    first.setPosition(QPointF(0, 0));
    layout.endLayout();
    shaped.dpi = dpi;
    ++shaped.shapes;
}

void drawSlotLine(QPainter& painter, const QRect& rect, const SlotLine& line)
{
    painter.setFont(line.font);
    if (!line.shaped) {
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line.text);
        return;
    }
    if (line.text.isEmpty())
        return;
    // Shaped in the painter's font (resolved for its device), then centred on its advance and its height,
    // as drawText centres a line.
    ShapedSlotLine& shaped = *line.shaped;
    QTextLayout& layout = shaped.layout;
    const int dpi = painter.device()->logicalDpiY();
    // A fresh entry has no resolution yet, so its first draw shapes it.
    if (shaped.dpi != dpi || layout.font() != painter.font() || layout.text() != line.text)
        shapeSlotLine(shaped, painter.font(), line.text, dpi, painter.layoutDirection());
    const QTextLine first = layout.lineAt(0);
    layout.draw(&painter, QPointF(rect.x() + (rect.width() - first.horizontalAdvance()) / 2,
                                  rect.y() + (rect.height() - (first.ascent() + first.descent())) / 2));
}

SlotLayout layoutSlot(QSize size, const QFont& font, const QString& text, bool hasIcon, bool emphasiseLast,
                      SlotLineCache* cache, const QWidget* widget)
{
    SlotLayout layout;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trailing line feeds end a line; they add no empty line below the text.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const int lineCount = int(lines.size());
    const int width = std::max(1, size.width() - 2 * kSlotTextMargin);

    SlotLineCache once;
    SlotLineCache& fitted = cache ? *cache : once;
    const SlotLineCache::Fonts& fonts = fitted.fontsFor(font);
    const QFont& countdown = fonts.countdown;
    const QFont& other = emphasiseLast ? fonts.other : font;
    QVector<int> heights;
    int ascentOfOthers = 0;
    for (int i = 0; i < lineCount; ++i) {
        const bool last = emphasiseLast && i == lineCount - 1;
        // However narrow, the countdown never gets smaller than the other lines may.
        const SlotLineCache::Fitted& line =
            fitted.fit(i, last ? countdown : other, lines.at(i), width,
                       last ? kSmallestLineScale / kCountdownScale : kSmallestLineScale, widget);
        layout.lines.append(line.line);
        heights.append(line.height);
        if (i == 0 && !last)
            ascentOfOthers = line.sourceAscent;
    }
    // Four lines under the icon only just fit a slot button: when they do not, the gap under the icon
    // goes first, then the lines above the last move closer together, so that the countdown on the
    // last line stays whole and clear of the edge.
    const int room = size.height() - kTopMargin - kBottomMargin;
    const int iconHeight = hasIcon ? kIconSize : 0;
    int gap = hasIcon ? 2 : 0;
    int textHeight = 0;
    for (int h : heights)
        textHeight += h;
    if (iconHeight + gap + textHeight > room)
        gap = 0;
    if (lineCount > 1 && iconHeight + textHeight > room) {
        const int lastHeight = heights.last();
        const int step = std::max(ascentOfOthers, (room - iconHeight - lastHeight) / (lineCount - 1));
        for (int i = 0; i < lineCount - 1; ++i)
            heights[i] = std::min(heights[i], step);
        textHeight = lastHeight + step * (lineCount - 1);
    }
    const int blockHeight = iconHeight + gap + textHeight;
    // Centred; never closer to the bottom than its margin, even if the icon then reaches the bevel.
    int y = std::min(std::max(kTopMargin, (size.height() - blockHeight) / 2),
                     size.height() - kBottomMargin - blockHeight);
    if (hasIcon) {
        layout.icon = QRect((size.width() - kIconSize) / 2, y, kIconSize, kIconSize);
        y += iconHeight + gap;
    }
    for (int i = 0; i < lineCount; ++i) {
        layout.lineRects.append(QRect(kSlotTextMargin, y, width, heights.at(i)));
        y += heights.at(i);
    }
    return layout;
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

SlotButton::SlotButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
}

void SlotButton::setSlotText(const QString& text)
{
    m_boardText = text;
    showText();
}

void SlotButton::setKeyLine(const QString& line)
{
    m_keyLine = line;
    showText();
}

void SlotButton::showText()
{
    const QString shown = vek::slotTextWithKeyLine(m_boardText, m_keyLine);
    if (shown == text())
        return;
    setText(shown); // repaints and tells the accessibility bus
}

void SlotButton::setSlotIcon(int iconId)
{
    if (iconId == m_iconId)
        return;
    m_iconId = iconId;
    loadIcon();
    update();
}

void SlotButton::loadIcon()
{
    // The icon file nearest above the size in device pixels, so that it stays sharp at any scale.
    m_iconRatio = devicePixelRatioF();
    m_icon = vek::loadIcon(m_iconId).pixmap(QSize(kIconSize, kIconSize), m_iconRatio);
}

QSize SlotButton::sizeHint() const
{
    return QSize(80, 72);
}

bool SlotButton::event(QEvent* event)
{
    const bool handled = QAbstractButton::event(event);
    // The style's polish clears this (Fusion does, on every widget). The face covers every pixel, so a
    // changed text or icon repaints this button alone rather than the page and window beneath it first.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void SlotButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_faces = {};
}

const QPixmap& SlotButton::face(vek::SlotLook look)
{
    QPixmap& face = m_faces[std::size_t(look)];
    const QSize pixels = size() * devicePixelRatioF();
    if (face.size() != pixels) {
        const QColor colour = vek::slotFaceColour(look, palette().color(QPalette::Button));
        face = QPixmap::fromImage(vek::makeMetalShade(pixels, colour, kGranularity, kHighlight,
                                                      quint32(pixels.width() * 7919 + pixels.height())));
        face.setDevicePixelRatio(devicePixelRatioF());
        if (look == vek::SlotLook::Live) {
            QPainter painter(&face);
            const QRect inside = rect().adjusted(1, 1, -1, -1);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x1a, 0x70, 0x30));
            const QRegion edge =
                QRegion(inside) - QRegion(inside.adjusted(kLiveEdge, kLiveEdge, -kLiveEdge, -kLiveEdge));
            painter.setClipRegion(edge);
            painter.drawRect(inside);
        }
    }
    return face;
}

void SlotButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    const vek::SlotLook look = this->look();
    painter.drawPixmap(0, 0, face(look));
    // A window moved to a screen of another scale: the icon is taken again at that scale.
    if (m_iconId != 0 && !qFuzzyCompare(m_iconRatio, devicePixelRatioF()))
        loadIcon();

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
    const bool running = look != vek::SlotLook::Idle;
    const vek::SlotLayout layout =
        vek::layoutSlot(area.size(), font(), text(), !m_icon.isNull(), running, &m_lines, this);
    if (!m_icon.isNull())
        painter.drawPixmap(layout.icon.topLeft() + QPoint(offset, offset), m_icon);
    // On the tinted faces of a running slot the text is near black, for the most contrast.
    const QColor ink = !isEnabled() ? palette().color(QPalette::Disabled, QPalette::ButtonText)
                       : running    ? QColor(0x10, 0x14, 0x18)
                                    : palette().color(QPalette::Active, QPalette::ButtonText);
    painter.setPen(ink);
    for (int i = 0; i < layout.lines.size(); ++i)
        vek::drawSlotLine(painter, layout.lineRects.at(i).translated(offset, offset), layout.lines.at(i));
}

} // namespace vek
