#include "tools/make-art/IconArt.h"

#include "core/ResourceIds.h"
#include "tools/make-art/ArtKit.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art {

namespace {

// Board icons are designed on a 24-unit grid: the size the buttons show them at, so every stroke width
// below is a width in real pixels there.
constexpr double kGrid = 24.0;

QImage blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A glossy disc filling the grid, with a dark rim so it stands out on the grey metal of a button.
void disc(QPainter& p, const QColor& light, const QColor& dark, const QColor& rim)
{
    QRadialGradient body(QPointF(10.0, 8.5), 15.0, QPointF(9.0, 7.0));
    body.setColorAt(0.0, light);
    body.setColorAt(1.0, dark);
    p.setPen(QPen(rim, 1.1));
    p.setBrush(body);
    p.drawEllipse(QPointF(12, 12), 10.85, 10.85);

    QLinearGradient gloss(0, 2.0, 0, 11.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(5.2, 2.3, 13.6, 9.0));
}

void heart(QPainter& p)
{
    QPainterPath path;
    path.moveTo(12, 19.0);
    path.cubicTo(10.4, 17.5, 5.2, 14.2, 5.2, 10.2);
    path.cubicTo(5.2, 7.7, 7.0, 6.1, 9.0, 6.1);
    path.cubicTo(10.4, 6.1, 11.4, 6.9, 12, 8.0);
    path.cubicTo(12.6, 6.9, 13.6, 6.1, 15.0, 6.1);
    path.cubicTo(17.0, 6.1, 18.8, 7.7, 18.8, 10.2);
    path.cubicTo(18.8, 14.2, 13.6, 17.5, 12, 19.0);

    QLinearGradient fill(0, 6, 0, 19);
    fill.setColorAt(0.0, QColor(255, 96, 110));
    fill.setColorAt(1.0, QColor(196, 8, 34));
    p.setPen(QPen(QColor(255, 255, 255), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);

    // A small highlight on the left lobe.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QRectF(7.3, 8.0, 2.6, 2.0));
}

void bolt(QPainter& p)
{
    QPainterPath path;
    path.moveTo(12.6, 3.3);
    path.lineTo(16.9, 3.3);
    path.lineTo(13.7, 9.5);
    path.lineTo(17.6, 9.5);
    path.lineTo(8.6, 21.0);
    path.lineTo(10.9, 12.9);
    path.lineTo(6.6, 12.9);
    path.closeSubpath();

    QLinearGradient fill(8, 4, 16, 20);
    fill.setColorAt(0.0, QColor(255, 250, 170));
    fill.setColorAt(0.45, QColor(255, 222, 40));
    fill.setColorAt(1.0, QColor(255, 150, 0));
    p.setPen(QPen(QColor(70, 30, 0), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

void skull(QPainter& p)
{
    QPainterPath head;
    head.addEllipse(QPointF(12, 10.0), 6.7, 6.3);
    QPainterPath jaw;
    jaw.addRoundedRect(QRectF(8.4, 12.6, 7.2, 6.6), 1.8, 1.8);
    const QPainterPath bone = head.united(jaw);

    QLinearGradient fill(0, 4, 0, 19);
    fill.setColorAt(0.0, QColor(255, 253, 244));
    fill.setColorAt(1.0, QColor(208, 200, 182));
    p.setPen(QPen(QColor(20, 14, 20), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(bone);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 18, 26));
    p.drawEllipse(QPointF(9.45, 10.6), 1.95, 2.15);
    p.drawEllipse(QPointF(14.55, 10.6), 1.95, 2.15);
    QPainterPath nose;
    nose.moveTo(12, 12.9);
    nose.lineTo(11.0, 14.8);
    nose.lineTo(13.0, 14.8);
    nose.closeSubpath();
    p.drawPath(nose);

    // Teeth: three dark gaps across the jaw.
    p.setPen(QPen(QColor(40, 30, 36), 0.8, Qt::SolidLine, Qt::FlatCap));
    for (double x : {10.35, 12.0, 13.65})
        p.drawLine(QPointF(x, 16.4), QPointF(x, 19.2));
}

void tappingHand(QPainter& p)
{
    // Index finger up beside the thumb, the other three fingers curled; tilted a little, as a tap is.
    QPainterPath finger;
    finger.addRoundedRect(QRectF(8.9, 5.6, 3.3, 10.0), 1.65, 1.65);
    QPainterPath palm;
    palm.addRoundedRect(QRectF(8.3, 12.0, 9.4, 8.6), 2.6, 2.6);
    QPainterPath curled;
    curled.addRoundedRect(QRectF(11.9, 10.9, 2.2, 4.0), 1.1, 1.1);
    curled.addRoundedRect(QRectF(13.9, 11.3, 2.2, 4.0), 1.1, 1.1);
    curled.addRoundedRect(QRectF(15.8, 12.0, 2.0, 3.8), 1.0, 1.0);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-1.4, -5.2, 2.8, 6.6), 1.4, 1.4);
    QTransform thumbPlace;
    thumbPlace.translate(8.9, 17.4);
    thumbPlace.rotate(-52);
    QTransform tilt;
    tilt.translate(12, 13.8);
    tilt.rotate(-12);
    tilt.translate(-12, -13);
    const QPainterPath hand = tilt.map(finger.united(palm).united(curled).united(thumbPlace.map(thumb)));

    QLinearGradient glove(0, 6, 0, 21);
    glove.setColorAt(0.0, QColor(255, 255, 255));
    glove.setColorAt(1.0, QColor(214, 224, 236));
    p.setPen(QPen(QColor(16, 30, 58), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(glove);
    p.drawPath(hand);

    // Creases between the curled fingers.
    p.setPen(QPen(QColor(16, 30, 58, 200), 0.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tilt.map(QLineF(13.95, 12.6, 13.95, 15.0)));
    p.drawLine(tilt.map(QLineF(15.85, 13.2, 15.85, 15.4)));

    // The tap: short rays around the fingertip.
    p.setPen(QPen(QColor(255, 236, 130), 1.1, Qt::SolidLine, Qt::RoundCap));
    const QPointF tip = tilt.map(QPointF(10.55, 5.4));
    for (double deg : {-135.0, -90.0, -45.0}) {
        const double a = deg * M_PI / 180.0;
        p.drawLine(tip + QPointF(std::cos(a) * 2.2, std::sin(a) * 2.2),
                   tip + QPointF(std::cos(a) * 3.9, std::sin(a) * 3.9));
    }
}

} // namespace

QImage boardIcon(int iconId, int size)
{
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    switch (iconId) {
    case vek::res::kIconLive:
        disc(p, QColor(120, 232, 110), QColor(20, 120, 36), QColor(10, 60, 18));
        heart(p);
        break;
    case vek::res::kIconReadyRed:
        disc(p, QColor(255, 120, 100), QColor(170, 16, 16), QColor(80, 6, 6));
        bolt(p);
        break;
    case vek::res::kIconReadyGreen:
        disc(p, QColor(120, 232, 110), QColor(20, 120, 36), QColor(10, 60, 18));
        bolt(p);
        break;
    case vek::res::kIconIdle:
        disc(p, QColor(130, 176, 236), QColor(34, 82, 156), QColor(12, 34, 76));
        tappingHand(p);
        break;
    case vek::res::kIconCounting:
        disc(p, QColor(104, 92, 112), QColor(22, 16, 26), QColor(0, 0, 0));
        skull(p);
        break;
    default:
        break;
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

namespace {

// The application icon on a 64-unit grid, painted for a picture of `size` pixels: below 32 px it
// drops the fine details and keeps every line at least about a pixel wide.
void paintAppIcon(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 64.0;
    p.scale(s, s);
    // Lines must stay at least about a pixel wide at 16 px, where one unit is a quarter of a pixel.
    auto px = [s](double units, double minPixels) { return std::max(units, minPixels / s); };
    const bool small = size < 32;

    const QPointF centre(32, 36);
    const QColor ink(30, 16, 10);

    // Crown and stem on top.
    QLinearGradient metal(0, 0, 64, 0);
    metal.setColorAt(0.0, QColor(140, 92, 30));
    metal.setColorAt(0.45, QColor(255, 220, 130));
    metal.setColorAt(1.0, QColor(120, 76, 22));
    p.setPen(QPen(ink, px(1.4, 0.9)));
    p.setBrush(metal);
    p.drawRect(QRectF(28.5, 5.5, 7, 6));
    p.drawRoundedRect(QRectF(23.5, 1.5, 17, 6.5), 2.5, 2.5);
    if (!small) {
        for (double deg : {-45.0, 45.0}) {
            p.save();
            p.translate(centre);
            p.rotate(deg);
            p.drawRoundedRect(QRectF(-3.5, -31.5, 7, 6), 1.5, 1.5);
            p.restore();
        }
    }

    // Case.
    QRadialGradient bezel(QPointF(24, 24), 40);
    bezel.setColorAt(0.0, QColor(255, 226, 140));
    bezel.setColorAt(0.6, QColor(196, 136, 48));
    bezel.setColorAt(1.0, QColor(100, 60, 16));
    p.setPen(QPen(ink, px(1.6, 1.0)));
    p.setBrush(bezel);
    p.drawEllipse(centre, 26.5, 26.5);

    // Face.
    const double faceR = small ? 20.5 : 21.5;
    QRadialGradient face(QPointF(26, 28), 30);
    face.setColorAt(0.0, QColor(255, 250, 236));
    face.setColorAt(1.0, QColor(214, 196, 160));
    p.setPen(QPen(QColor(90, 56, 20), px(1.2, 0.6)));
    p.setBrush(face);
    p.drawEllipse(centre, faceR, faceR);

    // The blood-red sweep from twelve o'clock to the hand.
    const double handDeg = 135.0; // clockwise from twelve
    QRadialGradient blood(centre, faceR);
    blood.setColorAt(0.0, QColor(120, 0, 10));
    blood.setColorAt(1.0, QColor(220, 24, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(blood);
    const double sweepR = faceR - (small ? 1.5 : 2.5);
    p.drawPie(QRectF(centre.x() - sweepR, centre.y() - sweepR, 2 * sweepR, 2 * sweepR), 90 * 16,
              static_cast<int>(-handDeg * 16));

    // Hour ticks.
    if (!small) {
        p.setPen(QPen(QColor(60, 36, 16), px(1.8, 1.0), Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            const double r0 = (i % 3 == 0) ? faceR - 6 : faceR - 4;
            p.drawLine(centre + QPointF(std::sin(a) * r0, -std::cos(a) * r0),
                       centre + QPointF(std::sin(a) * (faceR - 1.5), -std::cos(a) * (faceR - 1.5)));
        }
    }

    // The hand is a sword: blade towards the sweep's end, hilt behind the centre.
    p.save();
    p.translate(centre);
    p.rotate(handDeg);
    QPainterPath blade;
    const double bladeW = small ? 3.4 : 2.8;
    blade.moveTo(-bladeW, -4);
    blade.lineTo(-bladeW, -faceR + 6);
    blade.lineTo(0, -faceR + 0.5);
    blade.lineTo(bladeW, -faceR + 6);
    blade.lineTo(bladeW, -4);
    blade.closeSubpath();
    QLinearGradient steel(-bladeW, 0, bladeW, 0);
    steel.setColorAt(0.0, QColor(250, 252, 255));
    steel.setColorAt(0.5, QColor(200, 210, 222));
    steel.setColorAt(1.0, QColor(120, 130, 146));
    p.setPen(QPen(ink, px(1.2, 0.8), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(steel);
    p.drawPath(blade);
    // Grip, guard and pommel.
    p.setBrush(QColor(70, 36, 20));
    p.drawRect(QRectF(-1.8, -1, 3.6, 10));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(-9, -5.5, 18, 4), 1.5, 1.5);
    p.drawEllipse(QPointF(0, 11), 3, 3);
    p.restore();
}

} // namespace

QImage appIcon(int size)
{
    QImage image = blank(size);
    QPainter p(&image);
    paintAppIcon(p, size);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool saveAppIconSvg(const QString& path)
{
    // The full design, as drawn from 32 px up; desktops scale it to any size.
    constexpr int kGridSize = 64;
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kGridSize, kGridSize));
    svg.setViewBox(QRect(0, 0, kGridSize, kGridSize));
    svg.setTitle("Vek Dozov2");
    svg.setDescription("A stopwatch whose hand is a sword, over a blood-red sweep.");
    QPainter p;
    if (!p.begin(&svg))
        return false;
    paintAppIcon(p, kGridSize);
    p.end();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace art
