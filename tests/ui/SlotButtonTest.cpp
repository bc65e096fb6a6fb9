// The slot buttons as a player sees them: each state has a face of its own, the remaining time is the
// largest and boldest line, and it stays clear of the button's edge at every scale.

#include "boards/SlotButton.h"

#include "core/ResourceIds.h"
#include "widgets/DialogUnits.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vek::res;

namespace {

// A slot button of the template's size and font (54 x 48 dialog units, 8 point) on a page of its own.
struct TemplateButton
{
    TemplateButton()
    {
        page.setFont(vek::dialogFont(8));
        page.resize(420, 460);
        button = new vek::SlotButton(&page);
        button->setGeometry(vek::DialogUnits(page.font()).rect(6, 48, 54, 48));
    }
    QWidget page;
    vek::SlotButton* button = nullptr;
};

// The button drawn at a device pixel ratio, as on a screen scaled by that much.
QImage render(vek::SlotButton& button, qreal ratio)
{
    QImage image(button.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    button.render(&image);
    return image;
}

// Lightness (0 to 255) of the middle of a face, away from the text, icon and edges.
double meanLightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++count;
        }
    return count > 0 ? sum / count : 0;
}

QColor meanColour(const QImage& image, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++count;
        }
    return QColor(int(r / count), int(g / count), int(b / count));
}

} // namespace

TEST(SlotButtonTest, EachStateHasAFaceOfItsOwnBeyondTheIcon)
{
    TemplateButton t;
    vek::SlotButton& button = *t.button;
    button.setSlotText(QStringLiteral(" "));
    const struct
    {
        int icon;
        vek::SlotLook look;
    } states[] = {{kIconIdle, vek::SlotLook::Idle},
                  {kIconCounting, vek::SlotLook::Counting},
                  {kIconReadyRed, vek::SlotLook::ReadyOn},
                  {kIconReadyGreen, vek::SlotLook::ReadyOff},
                  {kIconLive, vek::SlotLook::Live}};
    // A strip of the face at the bottom, below the text, and the corner band where a Live edge lies.
    const QRect strip(8, button.height() - 5, button.width() - 16, 1);
    const QRect edge(2, 8, 2, button.height() - 16);
    QColor face[5];
    QColor rim[5];
    double lightness[5];
    for (const auto& state : states) {
        button.setSlotIcon(state.icon);
        EXPECT_EQ(button.look(), state.look) << state.icon;
        const QImage image = render(button, 1.0);
        const int i = int(state.look);
        face[i] = meanColour(image, strip);
        rim[i] = meanColour(image, edge);
        lightness[i] = meanLightness(image, strip);
    }
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const int idle = int(vek::SlotLook::Idle), counting = int(vek::SlotLook::Counting),
              on = int(vek::SlotLook::ReadyOn), off = int(vek::SlotLook::ReadyOff),
              live = int(vek::SlotLook::Live);
    // Every two states differ on the face or its edge, plainly (not a shade or two).
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_GT(distance(face[a], face[b]) + distance(rim[a], rim[b]), 40) << a << " and " << b;
    // Ready is warm: more red than blue, and its face blinks with the flag.
    EXPECT_GT(face[on].red() - face[on].blue(), 60);
    EXPECT_GT(distance(face[on], face[off]), 60);
    // Live has a dark edge, Ready a light face: told apart by lightness too, not by hue alone.
    EXPECT_LT(QColor(rim[live]).lightness() + 60, QColor(rim[on]).lightness());
    EXPECT_GT(std::abs(lightness[on] - lightness[counting]), 15);
    // Idle stays the plain metal of the palette.
    EXPECT_LT(distance(face[idle], button.palette().color(QPalette::Button)), 30);
}

TEST(SlotButtonTest, TheRemainingTimeIsTheLargestAndBoldestLine)
{
    TemplateButton t;
    const QFont font = t.button->font();
    const QString text = QStringLiteral("[1 Key]\n무막 옆 사갈\n▷DIE◁\n6분 40초");
    const vek::SlotLayout running = vek::layoutSlot(t.button->size(), font, text, true, true);
    ASSERT_EQ(running.lines.size(), 4);
    const QFont countdown = running.lines.last().font;
    EXPECT_TRUE(countdown.bold());
    EXPECT_GT(countdown.pointSizeF(), font.pointSizeF() * 1.2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(running.lines.at(i).font.bold()) << i;
        EXPECT_LT(running.lines.at(i).font.pointSizeF(), countdown.pointSizeF()) << i;
        EXPECT_EQ(running.lines.at(i).text, text.split(QLatin1Char('\n')).at(i));
    }
    EXPECT_EQ(running.lines.last().text, QStringLiteral("6분 40초"));
    // All of it fits the button of the template's size: no line starts above the icon's bottom or
    // overlaps the next.
    for (int i = 0; i < running.lineRects.size(); ++i) {
        EXPECT_GE(running.lineRects.at(i).top(), running.icon.bottom()) << i;
        if (i > 0) {
            EXPECT_GE(running.lineRects.at(i).top(), running.lineRects.at(i - 1).bottom()) << i;
        }
    }
    EXPECT_LE(running.lineRects.last().bottom(), t.button->height() - 2);

    // An idle slot shows its bare label in the button's own font.
    const vek::SlotLayout idle =
        vek::layoutSlot(t.button->size(), font, QStringLiteral("[1 Key]\n무막 옆 사갈\n"), true, false);
    ASSERT_EQ(idle.lines.size(), 2);
    for (const vek::SlotLine& line : idle.lines)
        EXPECT_EQ(line.font, font);
}

TEST(SlotButtonTest, TheCountdownKeepsAMarginToTheEdgeAtEveryScale)
{
    TemplateButton t;
    vek::SlotButton& button = *t.button;
    // The countdown alone under three lines that draw nothing, so that every near-black pixel below the
    // icon is one of its glyphs. The widest texts a slot can show, in every running look.
    const QString countdowns[] = {QStringLiteral("59분 59초(-430)"), QStringLiteral("-86399초(-9990)"),
                                  QStringLiteral("14분 57초(-10)"), QStringLiteral("-3초")};
    const int icons[] = {kIconCounting, kIconReadyRed, kIconReadyGreen, kIconLive};
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        for (int icon : icons) {
            for (const QString& countdown : countdowns) {
                button.setSlotIcon(icon);
                button.setSlotText(QStringLiteral(" \n \n \n") + countdown);
                const vek::SlotLayout layout =
                    vek::layoutSlot(button.size(), button.font(), button.text(), true, true);
                const QImage image = render(button, ratio);
                const int below = int((layout.icon.bottom() + 1) * ratio);
                QRect glyphs;
                for (int y = below; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb p = image.pixel(x, y);
                        // The ink is near black; the bevel's shadow, on the outermost pixel, is left out.
                        const int edge = int(std::ceil(ratio));
                        if (x < edge || y < edge || x >= image.width() - edge || y >= image.height() - edge)
                            continue;
                        if (qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70)
                            glyphs |= QRect(x, y, 1, 1);
                    }
                const QString what = QStringLiteral("%1 at %2, icon %3").arg(countdown).arg(ratio).arg(icon);
                ASSERT_FALSE(glyphs.isEmpty()) << what.toStdString();
                // Clear of the bevel and of a Live slot's edge (1 + 3 px), with a pixel to spare.
                const int margin = int(5 * ratio);
                EXPECT_GE(glyphs.left(), margin) << what.toStdString();
                EXPECT_LE(glyphs.right(), image.width() - 1 - margin) << what.toStdString();
                EXPECT_LE(glyphs.bottom(), image.height() - 1 - margin) << what.toStdString();
                // The whole line is seen: its glyphs are as tall as a bold digit of its font.
                const QFontMetrics metrics(layout.lines.last().font);
                EXPECT_GE(glyphs.height(), int(metrics.capHeight() * ratio * 0.9)) << what.toStdString();
                // It was not cut: the text drawn is the whole text.
                EXPECT_EQ(layout.lines.last().text, countdown) << what.toStdString();
            }
        }
    }
}

// A paint lays the slot out through the button's cache of fitted lines. Through a slot's life (its
// countdown ticking, a line too wide, the font or the size changing, a line more or less) the cached
// layout is the one a fresh layout gives.
TEST(SlotButtonTest, TheLineCacheGivesTheLayoutAFreshOneGives)
{
    TemplateButton t;
    const QFont font = t.button->font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.4);
    const QSize size = t.button->size();
    const QSize narrow(size.width() / 2, size.height());
    const QString label = QStringLiteral("[1 Key]\n무막 옆 사갈\n");
    struct Step
    {
        QSize size;
        QFont font;
        QString text;
        bool running;
    };
    const Step steps[] = {
        {size, font, label, false},
        {size, font, label + QStringLiteral("▷DIE◁\n6분 40초"), true},
        {size, font, label + QStringLiteral("▷DIE◁\n6분 39초"), true},
        {size, font, label + QStringLiteral("▶READY◀\n9초"), true},
        {size, font, label + QStringLiteral("▶▶LIVE◀◀\n-86399초(-9990)"), true},
        {narrow, font, label + QStringLiteral("▶▶LIVE◀◀\n-86399초(-9990)"), true},
        {narrow, larger, label + QStringLiteral("▶▶LIVE◀◀\n-86399초(-9990)"), true},
        {size, larger, label + QStringLiteral("▷DIE◁\n14분 57초(-10)"), true},
        {size, font, QStringLiteral("[2 Key]\n") + QString(40, QLatin1Char('W')) + QStringLiteral("\n"),
         false},
        {size, font, label, false},
    };
    vek::SlotLineCache cache;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            const vek::SlotLayout cached =
                vek::layoutSlot(step.size, step.font, step.text, true, step.running, &cache);
            const vek::SlotLayout fresh =
                vek::layoutSlot(step.size, step.font, step.text, true, step.running);
            ASSERT_EQ(cached.lines.size(), fresh.lines.size()) << pass << "/" << i;
            EXPECT_EQ(cached.icon, fresh.icon) << pass << "/" << i;
            EXPECT_EQ(cached.lineRects, fresh.lineRects) << pass << "/" << i;
            for (int line = 0; line < fresh.lines.size(); ++line) {
                EXPECT_EQ(cached.lines.at(line).text, fresh.lines.at(line).text)
                    << pass << "/" << i << "/" << line;
                EXPECT_EQ(cached.lines.at(line).font, fresh.lines.at(line).font)
                    << pass << "/" << i << "/" << line;
            }
        }
    }
}

// A slot's lines are shaped once and drawn from their glyphs; that must put every pixel where drawText
// puts it, in every font a slot uses, at every scale with the glyphs shaped at the first, and again once
// the same cache entry holds another line or font. Laid out for the button, a line is shaped as it is
// fitted: it must be fitted as when measured on its own, and not be shaped again to be drawn.
TEST(SlotButtonTest, AShapedLineDrawsTheSamePixelsAsDrawText)
{
    TemplateButton t;
    const QSize size = t.button->size();
    const QString texts[] = {
        QStringLiteral("[1 Key]\n무막 옆 사갈\n▷DIE◁\n6분 40초"),
        QStringLiteral("[1 Key]\n무막 옆 사갈\n▷▶READY◀◁\n9초(-3)"),
        QStringLiteral("[7 Key]\n혈돼\n▶▶LIVE◀◀\n-86399초(-9990)"),
        QStringLiteral("[2 Key]\n") + QString(40, QLatin1Char('W')) + QStringLiteral("\n"),
        QStringLiteral("[3 Key]\n  spaced  \n"),
    };
    QFont larger = t.button->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    const QWidget* const widgets[] = {nullptr, t.button};
    for (const QWidget* widget : widgets) {
        SCOPED_TRACE(widget ? "shaped as fitted" : "shaped at the first draw");
        vek::SlotLineCache cache;
        int compared = 0;
        for (const QFont& font : {t.button->font(), larger}) {
            for (const QString& text : texts) {
                const vek::SlotLayout layout = vek::layoutSlot(size, font, text, true, true, &cache, widget);
                const vek::SlotLayout measured = vek::layoutSlot(size, font, text, true, true);
                ASSERT_EQ(layout.lineRects, measured.lineRects) << text.toStdString();
                for (int i = 0; i < layout.lines.size(); ++i) {
                    const vek::SlotLine& line = layout.lines.at(i);
                    ASSERT_TRUE(line.shaped);
                    EXPECT_EQ(line.text, measured.lines.at(i).text);
                    EXPECT_EQ(line.font, measured.lines.at(i).font) << line.text.toStdString();
                    const QRect rect = layout.lineRects.at(i);
                    // The line is shaped at its first draw or fit, and its glyphs are reused after, also
                    // at other scales.
                    for (const qreal ratio : {1.0, 1.5, 2.0}) {
                        QImage expected(size * ratio, QImage::Format_RGB32);
                        expected.setDevicePixelRatio(ratio);
                        expected.fill(Qt::white);
                        QImage actual = expected;
                        {
                            QPainter painter(&expected);
                            painter.setFont(line.font);
                            painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
                                             line.text);
                        }
                        {
                            QPainter painter(&actual);
                            vek::drawSlotLine(painter, rect, line);
                        }
                        EXPECT_EQ(actual, expected)
                            << ratio << " " << font.pointSizeF() << " '" << line.text.toStdString() << "'";
                        ++compared;
                    }
                    EXPECT_EQ(line.shaped->shapes, line.text.isEmpty() ? 0 : 1) << line.text.toStdString();
                }
            }
        }
        EXPECT_GE(compared, 3 * 2 * 5 * 2); // at least two lines of every text
    }
}
