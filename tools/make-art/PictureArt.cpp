/*
 * Paints four pictures in code: two maps with numbered spots, one flat magenta sheet and a night
 * backdrop. The painted scenes start as an opaque RGB32 image of fixed size, get a noisy
 * background written pixel by pixel, and are then built up from back to front with QPainter, so
 * call order decides what covers what. Helpers that take a QPainter draw into the caller's open
 * painter, while the cloud and haze helpers open their own on the image, so a caller has to close
 * its painter first. Random detail comes from an Rng with a fixed seed that is passed along by
 * reference, which makes the number and order of draws part of the picture.
 */
#include "tools/make-art/PictureArt.h"

#include "tools/make-art/ArtKit.h"
#include "tools/make-art/IconArt.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace art {

namespace {

// The pages stretch their picture over the page, so spots are placed in fractions of the picture where
// the page's slot buttons sit.
constexpr std::array<double, 3> kColumns = {0.17, 0.49, 0.81};

// Multiplies the three channels by f, so values above 1 brighten. Clamping is needed for that
// case: red 214 times 1.25 gives 267.5 and is held at 255. The alpha of c is dropped and the
// result is opaque; a caller that wants transparency applies withAlpha afterwards.
QColor scaled(const QColor& c, double f)
{
    auto ch = [f](int v) { return std::clamp(static_cast<int>(std::lround(v * f)), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// A spot on a map: a ring with the key in it and a name plate under it.
void spotMarker(QPainter& p, const QPointF& c, const QString& key, const QString& name, const QColor& accent)
{
    // The pen, brush and render hint change several times below; save and restore keep that from
    // leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient radius equals the ellipse radius, so the glow has faded to alpha 0 exactly at
    // the edge and shows no rim.
    QRadialGradient glow(c, 30);
    glow.setColorAt(0.0, withAlpha(accent, 150));
    glow.setColorAt(1.0, withAlpha(accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 30, 30);

    p.setBrush(QColor(20, 12, 10, 215));
    p.setPen(QPen(accent, 2.5));
    p.drawEllipse(c, 14, 14);
    p.setPen(QPen(QColor(255, 240, 220, 160), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 17.5, 17.5);
    // The halo colour is fully transparent with width 0 because the dark disc already gives the
    // key enough contrast.
    haloTextCentred(p, c, key, font(15, true), QColor(255, 248, 235), QColor(0, 0, 0, 0), 0);

    const QFont nameFont = font(13, true);
    // The plate follows the measured text, with 8 pixels to spare on either side. It starts 21
    // below the centre, clear of the outer ring at 17.5.
    const double w = QFontMetricsF(nameFont).horizontalAdvance(name) + 16;
    const QRectF plate(c.x() - w / 2, c.y() + 21, w, 20);
    p.setPen(QPen(withAlpha(accent, 220), 1.2));
    p.setBrush(QColor(24, 14, 12, 200));
    p.drawRoundedRect(plate, 5, 5);
    haloTextCentred(p, plate.center() + QPointF(0, 0.5), name, nameFont, QColor(255, 236, 206),
                    QColor(0, 0, 0, 0), 0);
    p.restore();
}

// The map's title on a dark ribbon.
void titleRibbon(QPainter& p, const QPointF& centre, const QString& title, const QString& subtitle,
                 const QColor& accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont big = font(26, true);
    const QFont small = font(11);
    // The wider of the two lines sets the ribbon's width, plus 30 pixels on either side. The
    // height is fixed at 52, and the text offsets of -6 and 15 below are tuned to it and to the
    // two font sizes.
    const double w = std::max(QFontMetricsF(big).horizontalAdvance(title),
                              QFontMetricsF(small).horizontalAdvance(subtitle)) +
                     60;
    const QRectF r(centre.x() - w / 2, centre.y() - 26, w, 52);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0.0, QColor(40, 16, 12, 210));
    fill.setColorAt(1.0, QColor(16, 6, 6, 230));
    p.setBrush(fill);
    p.setPen(QPen(withAlpha(accent, 230), 1.5));
    p.drawRoundedRect(r, 8, 8);
    p.setPen(QPen(withAlpha(accent, 120), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 5, 5);
    haloTextCentred(p, centre + QPointF(0, -6), title, big, QColor(255, 238, 214), QColor(0, 0, 0, 160), 3);
    haloTextCentred(p, centre + QPointF(0, 15), subtitle, small, withAlpha(accent, 255).lighter(140),
                    QColor(0, 0, 0, 0), 0);
    p.restore();
}

// Draws eight points around c, long ones at even steps and short ones (0.55 r) between them. Each
// point is made of two mirrored halves, one filled with `light` and one with `ink`, which gives
// the folded look. The N sits outside radius r, so the caller has to leave about 20 pixels free
// above the rose.
void compassRose(QPainter& p, const QPointF& c, double r, const QColor& ink, const QColor& light)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(c);
    p.setPen(QPen(ink, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), r * 0.72, r * 0.72);
    for (int i = 0; i < 8; ++i) {
        const double len = (i % 2 == 0) ? r : r * 0.55;
        QPainterPath half;
        half.moveTo(0, 0);
        half.lineTo(0, -len);
        half.lineTo(len * 0.16, -len * 0.22);
        half.closeSubpath();
        QPainterPath other;
        other.moveTo(0, 0);
        other.lineTo(0, -len);
        other.lineTo(-len * 0.16, -len * 0.22);
        other.closeSubpath();
        // The inner save and restore undo the rotation after each point. Without them the angles
        // would add up: i * 45 is measured from north, not from the previous point.
        p.save();
        p.rotate(i * 45);
        p.setPen(QPen(ink, 0.8));
        p.setBrush(light);
        p.drawPath(half);
        p.setBrush(ink);
        p.drawPath(other);
        p.restore();
    }
    haloTextCentred(p, QPointF(0, -r - 8), "N", font(11, true), light, withAlpha(ink, 200), 2.5);
    p.restore();
}

// ---- 혈풍사막 ---------------------------------------------------------------------------------

// Brightness of a dune at position t across one dune (0 trough, 0.75 crest): a long lit windward slope
// and a short dark lee face.
double duneLight(double t)
{
    // The four pieces meet at their ends: -0.16 at 0, 0.08 at 0.12, 0.15 at 0.75, -0.27 at 0.79
    // and back to -0.16 at 1. The last value equals the first, so neighbouring dunes join without
    // a seam. When one number changes, the piece next to it has to change too.
    if (t < 0.12)
        return -0.16 + (t / 0.12) * 0.24;
    if (t < 0.75)
        return 0.08 + 0.07 * (t - 0.12) / 0.63;
    if (t < 0.79)
        return 0.15 - 0.42 * (t - 0.75) / 0.04;
    return -0.27 + 0.11 * (t - 0.79) / 0.21;
}

// Writes each pixel of an image that must have 32 bits per pixel, since rows are accessed as QRgb.
// The colour is a sand tone chosen by slow noise, multiplied by a brightness made of dune shape,
// ripples and grain.
void desertGround(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const QColor sand(214, 160, 98);
    const QColor ochre(168, 82, 48);
    const QColor pale(232, 196, 140);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double warp = fbm(x / 150.0, y / 150.0, 3, 11);
            // Position across the dunes, in dune widths: (0.82, 0.57) is nearly a unit vector, so
            // a crest returns about every 46 pixels along that diagonal. The warp shifts u by slow
            // noise and bends the crests, which would otherwise be straight parallel lines.
            const double u = (x * 0.82 + y * 0.57) / 46.0 + 3.2 * warp;
            // Subtracting the floor rather than truncating keeps t in 0 to 1 for a negative u as
            // well, which is the range duneLight expects.
            const double t = u - std::floor(u);
            double light = duneLight(t);
            // Fine wind ripples, roughly 10 pixels apart, running at another angle than the dunes
            // and bent by their own noise.
            light += 0.025 * std::sin((x * 0.35 - y * 0.55) + 6 * fbm(x / 40.0, y / 40.0, 2, 5));
            const double tone = fbm(x / 120.0, y / 120.0, 4, 23);
            // High tone pulls towards ochre, low tone towards pale. At tone 0.30 ochre has weight
            // 0 and pale 0.36; at 0.60 ochre has 0.55 and pale 0. Pale is capped at 0.6, so the
            // sand colour still shows in the lightest patches.
            QColor base = mix(sand, ochre, std::clamp((tone - 0.35) * 2.2, 0.0, 1.0));
            base = mix(base, pale, std::clamp((0.42 - tone) * 3.0, 0.0, 0.6));
            const double grain = (fbm(x / 2.5, y / 2.5, 1, 77) - 0.5) * 0.08;
            row[x] = scaled(base, 1.0 + light + grain).rgb();
        }
    }
}

// Red dust drifting across the map.
void bloodHaze(QImage& image)
{
    QImage haze(image.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(haze.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The noise is stretched far more along x (170) than along y (60), so the dust forms
            // long drifts; the y / 400 term slants them a little.
            const double n = fbm(x / 170.0 + y / 400.0, y / 60.0, 4, 301);
            // Noise below 0.46 leaves the map clear and the drifts alone reach at most 0.55. The
            // term for the top adds 0.35 in the first row but only about 0.04 at half height. The
            // cap of 0.75 keeps the terrain visible where both are strong.
            double a = std::clamp((n - 0.46) * 2.6, 0.0, 1.0) * 0.55;
            a += 0.35 * std::pow(1.0 - static_cast<double>(y) / h, 3.0); // thicker towards the top
            a = std::min(a, 0.75);
            const int alpha = static_cast<int>(a * 255);
            // The layer's format stores premultiplied colour, so the red has to be multiplied by
            // alpha before it is written; raw values would blend too bright.
            row[x] = qPremultiply(qRgba(150, 28, 22, alpha));
        }
    }
    QPainter p(&image);
    p.drawImage(0, 0, haze);
}

// Builds an irregular polygon by walking once around c with a jittered angle and radius. Even with
// nine corners the spacing is about 0.70 radians, more than the 0.5 two neighbours can lose to
// jitter, so the corners stay in order and the outline does not cross itself.
void rock(QPainter& p, Rng& rng, const QPointF& c, double size)
{
    QPolygonF poly;
    const int n = 6 + rng.below(4);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n + rng.range(-0.25, 0.25);
        const double r = size * rng.range(0.7, 1.1);
        poly << c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.8);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 14, 8, 90));
    // The shadow is the same polygon moved to the lower right, matching the gradient that is light
    // at the upper left. It goes first so that the rock covers most of it.
    p.drawPolygon(poly.translated(size * 0.35, size * 0.3));
    QLinearGradient g(c - QPointF(size, size), c + QPointF(size, size));
    g.setColorAt(0.0, QColor(150, 104, 78));
    g.setColorAt(1.0, QColor(70, 36, 26));
    p.setPen(QPen(QColor(50, 22, 14), 0.8));
    p.setBrush(g);
    p.drawPolygon(poly);
}

// Scatters `count` rocks in a box around c that is flatter than wide (0.7), each between half and
// 1.2 times `size`. Later rocks overlap earlier ones.
void rockCluster(QPainter& p, Rng& rng, const QPointF& c, double spread, int count, double size)
{
    for (int i = 0; i < count; ++i)
        rock(p, rng, c + QPointF(rng.range(-spread, spread), rng.range(-spread, spread) * 0.7),
             size * rng.range(0.5, 1.2));
}

// A tent seen from above: a square pyramid with a lit and a shaded side.
void tent(QPainter& p, const QPointF& c, double s, const QColor& cloth)
{
    const QPointF a = c + QPointF(-s, -s * 0.8);
    const QPointF b = c + QPointF(s, -s * 0.8);
    const QPointF d = c + QPointF(s, s * 0.8);
    const QPointF e = c + QPointF(-s, s * 0.8);
    // The peak sits slightly off centre, so the four faces differ in shape. They are shaded 1.15,
    // 1.0, 0.7 and 0.55 for top, left, right and bottom, which puts the light at the upper left,
    // in line with the shadow at the lower right.
    const QPointF top = c + QPointF(s * 0.1, -s * 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 10, 6, 90));
    p.drawEllipse(c + QPointF(s * 0.4, s * 0.5), s * 1.2, s * 0.9);
    p.setPen(QPen(scaled(cloth, 0.35), 0.8));
    p.setBrush(scaled(cloth, 1.15));
    p.drawPolygon(QPolygonF({a, b, top}));
    p.setBrush(scaled(cloth, 1.0));
    p.drawPolygon(QPolygonF({a, e, top}));
    p.setBrush(scaled(cloth, 0.7));
    p.drawPolygon(QPolygonF({b, d, top}));
    p.setBrush(scaled(cloth, 0.55));
    p.drawPolygon(QPolygonF({e, d, top}));
}

// Draws a camp whose parts scale with `radius`, except for the fire, the flag and the text, which
// have fixed sizes. The name is centred 10 pixels below the radius, so a camp near the lower edge
// needs room for it.
void camp(QPainter& p, Rng& rng, const QPointF& c, double radius, const QString& name, bool flag)
{
    p.save();
    // Trodden ground and a palisade of stakes.
    QRadialGradient ground(c, radius * 1.2);
    ground.setColorAt(0.0, QColor(120, 74, 44, 150));
    ground.setColorAt(1.0, QColor(120, 74, 44, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(c, radius * 1.2, radius * 1.2);
    p.setPen(QPen(QColor(60, 30, 16), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 28; ++i) {
        const double a = 2 * M_PI * i / 28;
        // Leaves out the stakes in the last half radian before a full turn. With 28 stakes those
        // are i = 26 and 27, so the gap opens on the right side, just above the middle. Stake 0
        // stays, since 0.5 is not less than 0.5.
        if (std::fmod(a + 0.5, 2 * M_PI) < 0.5)
            continue; // the gate
        p.drawPoint(c + QPointF(std::cos(a) * radius, std::sin(a) * radius * 0.85));
    }
    const QColor cloths[] = {QColor(196, 180, 150), QColor(150, 60, 44), QColor(170, 150, 112)};
    tent(p, c + QPointF(-radius * 0.35, -radius * 0.25), radius * 0.32, cloths[0]);
    tent(p, c + QPointF(radius * 0.3, -radius * 0.3), radius * 0.26, cloths[1]);
    tent(p, c + QPointF(0, radius * 0.35), radius * 0.3, cloths[2]);
    // Camp fire.
    QRadialGradient fire(c + QPointF(radius * 0.15, radius * 0.05), 7);
    fire.setColorAt(0.0, QColor(255, 230, 120));
    fire.setColorAt(1.0, QColor(255, 90, 20, 0));
    p.setBrush(fire);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c + QPointF(radius * 0.15, radius * 0.05), 7, 7);
    // The flag is placed relative to the foot of its pole, so moving `pole` moves all of it. The
    // two curves of the banner give it a wave and a notched tip.
    if (flag) {
        const QPointF pole = c + QPointF(radius * 0.55, radius * 0.1);
        p.setPen(QPen(QColor(40, 20, 10), 1.6));
        p.drawLine(pole, pole + QPointF(0, -22));
        QPainterPath banner;
        banner.moveTo(pole + QPointF(0, -22));
        banner.cubicTo(pole + QPointF(8, -24), pole + QPointF(10, -17), pole + QPointF(18, -19));
        banner.lineTo(pole + QPointF(14, -14));
        banner.cubicTo(pole + QPointF(8, -12), pole + QPointF(6, -16), pole + QPointF(0, -14));
        banner.closeSubpath();
        p.setBrush(QColor(190, 20, 24));
        p.setPen(QPen(QColor(70, 6, 6), 0.8));
        p.drawPath(banner);
    }
    (void)rng;
    haloTextCentred(p, c + QPointF(0, radius + 10), name, font(11, true), QColor(255, 232, 200),
                    QColor(40, 12, 6, 220), 3);
    p.restore();
}

} // namespace

// Paints in two passes. Terrain, road and camps come first and then get the haze and vignette, so
// they sink into the dust. Grid, title, compass, spots and frame follow on top and keep their full
// contrast.
QImage hyulpoongMap()
{
    const int w = 545;
    const int h = 500;
    QImage image(w, h, QImage::Format_RGB32);
    desertGround(image);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One generator serves the cracks, the strokes in the stain and the rocks in turn. An extra
    // draw anywhere moves everything drawn from it afterwards.
    Rng rng(132);

    // The white road: a pale track winding past the south spawn towards the command camp.
    QPainterPath road;
    // Starts and ends 10 pixels outside the image, so the rounded ends of the thick pens are not
    // seen. The same path is stroked three times, from wide to narrow: dark verge, pale surface,
    // dashed track.
    road.moveTo(-10, 0.70 * h);
    road.cubicTo(0.22 * w, 0.66 * h, 0.30 * w, 0.86 * h, 0.49 * w, 0.84 * h);
    road.cubicTo(0.66 * w, 0.82 * h, 0.70 * w, 0.96 * h, 0.92 * w, 0.90 * h);
    road.lineTo(w + 10, 0.88 * h);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 80, 50, 110), 20, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(road);
    p.setPen(QPen(QColor(246, 236, 214, 220), 13, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(road);
    p.setPen(QPen(QColor(200, 170, 130, 200), 1.2, Qt::DashLine));
    p.drawPath(road);
    haloTextCentred(p, QPointF(0.63 * w, 0.90 * h), "흰길", font(11, true), QColor(255, 250, 240),
                    QColor(90, 50, 30, 200), 3);

    // The hill in the north-east: stacked contour rings.
    const QPointF hill(0.83 * w, 0.27 * h);
    // Rings shrink from radius 78 to 18 in steps of 12 and are painted from the outside in. Their
    // fills are translucent, so they add up and the hill gets darker towards its top.
    for (int i = 0; i < 6; ++i) {
        const double r = 78 - i * 12;
        QPainterPath ring;
        for (int k = 0; k <= 48; ++k) {
            const double a = 2 * M_PI * k / 48;
            // Noise is sampled on a circle instead of along k, so the last point (k = 48) gets the
            // same radius as the first and the ring closes without a step. Adding i gives each
            // ring a different outline.
            const double rr = r * (0.85 + 0.3 * fbm(std::cos(a) * 2 + i, std::sin(a) * 2, 2, 41));
            const QPointF pt = hill + QPointF(std::cos(a) * rr * 1.15, std::sin(a) * rr * 0.8);
            k == 0 ? ring.moveTo(pt) : ring.lineTo(pt);
        }
        ring.closeSubpath();
        p.setPen(QPen(QColor(90, 40, 22, 150), 1.0));
        p.setBrush(QColor(170 - i * 8, 100 - i * 6, 60 - i * 4, 70));
        p.drawPath(ring);
    }
    haloTextCentred(p, hill + QPointF(34, -46), "언덕", font(11, true), QColor(255, 232, 200),
                    QColor(60, 20, 10, 220), 3);

    // A dry, cracked pan in the middle where the boars gather.
    const QPointF pan(0.49 * w, 0.43 * h);
    QRadialGradient panFill(pan, 70);
    panFill.setColorAt(0.0, QColor(226, 204, 170, 200));
    panFill.setColorAt(0.8, QColor(200, 160, 120, 120));
    panFill.setColorAt(1.0, QColor(200, 160, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(panFill);
    p.drawEllipse(pan, 90, 60);
    p.setPen(QPen(QColor(130, 90, 60, 130), 0.8));
    // Each crack is a short random walk: `a` carries on from the previous point, so its three
    // segments join up.
    for (int i = 0; i < 40; ++i) {
        QPointF a = pan + QPointF(rng.range(-70, 70), rng.range(-42, 42));
        QPainterPath crack;
        crack.moveTo(a);
        for (int k = 0; k < 3; ++k) {
            a += QPointF(rng.range(-9, 9), rng.range(-9, 9));
            crack.lineTo(a);
        }
        p.drawPath(crack);
    }

    // Blood-stained sand in the north-west, where the blood boar roams.
    const QPointF lair(0.15 * w, 0.29 * h);
    QRadialGradient stain(lair, 80);
    stain.setColorAt(0.0, QColor(120, 6, 10, 150));
    stain.setColorAt(1.0, QColor(120, 6, 10, 0));
    p.setBrush(stain);
    p.drawEllipse(lair, 95, 70);
    p.setPen(QPen(QColor(236, 226, 206), 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 7; ++i) {
        const QPointF a = lair + QPointF(rng.range(-60, 60), rng.range(-40, 40));
        // Half a turn covers all directions, because the stroke runs equally far to both sides of
        // its centre and is 10 pixels long.
        const double ang = rng.range(0, M_PI);
        const QPointF d(std::cos(ang) * 5, std::sin(ang) * 5);
        p.drawLine(a - d, a + d);
    }

    // Rocks.
    rockCluster(p, rng, QPointF(0.33 * w, 0.62 * h), 18, 5, 7);
    rockCluster(p, rng, QPointF(0.66 * w, 0.44 * h), 16, 4, 8);
    rockCluster(p, rng, QPointF(0.97 * w, 0.62 * h), 14, 4, 7);
    rockCluster(p, rng, QPointF(0.04 * w, 0.45 * h), 12, 3, 7);
    rockCluster(p, rng, QPointF(0.33 * w, 0.97 * h), 20, 5, 6);
    rockCluster(p, rng, QPointF(0.90 * w, 0.40 * h), 14, 4, 9);
    for (int i = 0; i < 40; ++i)
        rock(p, rng, QPointF(rng.range(0, w), rng.range(0.2 * h, h)), rng.range(1.5, 3.5));

    // The camps.
    camp(p, rng, QPointF(0.06 * w, 0.655 * h), 30, "무막", false);
    camp(p, rng, QPointF(0.95 * w, 0.47 * h), 26, "혼막", false);
    camp(p, rng, QPointF(0.935 * w, 0.80 * h), 24, "지휘소", true);

    // Only one painter may be active on an image at a time, and bloodHaze opens its own. Calling
    // begin again below resets the painter's state, so the antialiasing hint has to be set anew.
    p.end();
    bloodHaze(image);
    vignette(image, 0.55, 0.55);

    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A faint survey grid.
    p.setPen(QPen(QColor(60, 20, 10, 35), 1.0));
    for (int x = 0; x < w; x += 45)
        p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 45)
        p.drawLine(0, y, w, y);

    titleRibbon(p, QPointF(0.33 * w, 0.085 * h), "혈풍사막", "피바람이 부는 사막", QColor(220, 120, 80));
    compassRose(p, QPointF(0.955 * w, 0.16 * h), 17, QColor(70, 24, 14), QColor(255, 236, 206));

    // Spawn points, keypad order.
    struct Spot
    {
        // The digit shown in the ring.
        int key;
        const char* name;
        // Chooses the accent only: red when true, amber when false.
        bool boar;
    };
    // Rows run from top to bottom as on a numeric keypad, 7 8 9 first. The position in the table
    // sets the place on the map and `key` is merely printed, so both have to be changed together
    // when spots are swapped.
    const Spot rows[3][3] = {{{7, "혈돼", true}, {8, "중앙 돼지1", true}, {9, "언덕 돼지", true}},
                             {{4, "무막 뒤 사갈", false}, {5, "중앙 돼지2", true}, {6, "혼막 사갈", false}},
                             {{1, "무막 옆 사갈", false}, {2, "흰길 사갈", false}, {3, "지휘 사갈", false}}};
    // Heights as fractions of the picture, used with kColumns. Key 5 is rows[1][1] and lands at
    // 0.49 * 545 and 0.54 * 500, about (267, 270).
    const double rowY[3] = {0.31, 0.54, 0.76};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Spot& s = rows[r][c];
            const QColor accent = s.boar ? QColor(236, 60, 48) : QColor(240, 176, 60);
            spotMarker(p, QPointF(kColumns[c] * w, rowY[r] * h), QString::number(s.key),
                       QString::fromUtf8(s.name), accent);
        }
    }

    // Frame.
    p.setPen(QPen(QColor(40, 12, 6), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, w - 4, h - 4));
    p.setPen(QPen(QColor(200, 140, 90, 160), 1));
    p.drawRect(QRectF(6.5, 6.5, w - 13, h - 13));
    p.end();
    return image;
}

// ---- 부유도 ---------------------------------------------------------------------------------------

namespace {

// Blends top to mid over the upper 55 percent and mid to low over the rest; both halves give `mid`
// at 0.55, so there is no visible break. Faint noise around a factor of 1 breaks up the smooth
// gradient.
void sky(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const QColor top(22, 30, 78);
    const QColor mid(78, 96, 168);
    const QColor low(232, 170, 150);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = static_cast<double>(y) / h;
        const QColor base = t < 0.55 ? mix(top, mid, t / 0.55) : mix(mid, low, (t - 0.55) / 0.45);
        for (int x = 0; x < w; ++x) {
            const double n = (fbm(x / 90.0, y / 90.0, 3, 7) - 0.5) * 0.1;
            row[x] = scaled(base, 1.0 + n).rgb();
        }
    }
}

// Soft clouds; `density` shifts how much of the layer is cloud, `band` limits it to a height range.
void cloudLayer(QImage& image, std::uint32_t seed, double scale, double density, double bandTop,
                double bandBottom, const QColor& colour)
{
    const int w = image.width();
    const int h = image.height();
    QImage layer(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const double t = static_cast<double>(y) / h;
        // Fades the layer in and out over 0.08 of the height at either end of the band. For 0.15
        // to 0.75 it has full strength from 0.23 to 0.67. A bandBottom above 1, such as 1.1,
        // leaves no fade at the lower edge of the picture.
        const double band = std::clamp(std::min((t - bandTop) / 0.08, (bandBottom - t) / 0.08), 0.0, 1.0);
        for (int x = 0; x < w; ++x) {
            const double n = fbm(x / (scale * 1.8), y / scale, 5, seed);
            // Density lowers the threshold at which cloud begins: 0.16 gives 0.46, with full cover
            // about 0.31 higher. Below the threshold the pixel stays transparent.
            const double a = std::clamp((n - (0.62 - density)) * 3.2, 0.0, 1.0) * band;
            // Shading uses noise with another seed, so light and dark patches do not simply follow
            // the cloud's thickness.
            const double shade = 0.8 + 0.2 * (1.0 - fbm(x / scale, (y - 6) / scale, 3, seed + 9));
            const QColor c = scaled(colour, shade);
            row[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), static_cast<int>(a * 235)));
        }
    }
    QPainter p(&image);
    p.drawImage(0, 0, layer);
}

// Describes one floating island. The centre and the two radii belong to the top surface, not to
// the whole shape, which hangs well below it.
struct Island
{
    QPointF centre;
    double rx;
    double ry;
    // Lit colour of the surface; `topDark` is the tone at its rim and also the base for its
    // outline and tufts.
    QColor top;
    QColor topDark;
    // Scale of the underside rather than its exact reach. With depth 84 and ry 26, the lowest
    // corner can be about 93 below the centre.
    double depth;
};

// Paints from below upwards: rock, strata, roots, then the surface. The surface ellipse hides the
// straight upper edge of the rock and the points where the roots begin. Pen and brush are left
// changed, so callers set their own afterwards.
void island(QPainter& p, Rng& rng, const Island& is)
{
    const QPointF c = is.centre;
    // The rocky underside hangs down to a ragged point.
    QPainterPath under;
    under.moveTo(c + QPointF(-is.rx, 0));
    const int steps = 9;
    for (int i = 1; i < steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        const double x = -is.rx + 2 * is.rx * f;
        // Falls from nearly 1 in the middle to 0 at both sides, which tapers the rock. The random
        // factor per corner makes it ragged, and the ry term keeps the inner corners below the
        // centre line.
        const double edge = 1.0 - std::pow(std::abs(2 * f - 1), 1.6);
        const double y = is.depth * edge * rng.range(0.75, 1.05) + is.ry * 0.3;
        under.lineTo(c + QPointF(x, y));
    }
    under.lineTo(c + QPointF(is.rx, 0));
    under.closeSubpath();
    QLinearGradient rockFill(c, c + QPointF(0, is.depth));
    rockFill.setColorAt(0.0, QColor(120, 96, 84));
    rockFill.setColorAt(1.0, QColor(44, 34, 46));
    p.setPen(QPen(QColor(30, 20, 28), 1.0));
    p.setBrush(rockFill);
    p.drawPath(under);
    // Strata.
    p.setPen(QPen(QColor(30, 20, 28, 110), 1.0));
    for (int i = 1; i < 4; ++i) {
        const double y = c.y() + is.ry * 0.3 + i * is.depth * 0.16;
        // The layers get shorter as they go down (0.8, 0.6 and 0.4 of rx), following the taper of
        // the rock.
        const double half = is.rx * (1.0 - i * 0.2);
        p.drawLine(QPointF(c.x() - half, y + rng.range(-2, 2)), QPointF(c.x() + half, y + rng.range(-2, 2)));
    }
    // Hanging roots.
    p.setPen(QPen(QColor(60, 90, 40, 170), 1.2));
    for (int i = 0; i < 6; ++i) {
        const double x = c.x() + rng.range(-is.rx * 0.7, is.rx * 0.7);
        const double y0 = c.y() + is.ry * 0.5;
        QPainterPath root;
        root.moveTo(x, y0);
        root.cubicTo(x + 3, y0 + 8, x - 3, y0 + 14, x + rng.range(-3, 3), y0 + rng.range(14, 26));
        p.drawPath(root);
    }
    // The top surface.
    QRadialGradient topFill(c + QPointF(-is.rx * 0.3, -is.ry * 0.4), is.rx * 1.2);
    topFill.setColorAt(0.0, is.top);
    topFill.setColorAt(1.0, is.topDark);
    p.setPen(QPen(scaled(is.topDark, 0.6), 1.2));
    p.setBrush(topFill);
    p.drawEllipse(c, is.rx, is.ry);
    // Tufts and stones on the top.
    for (int i = 0; i < 14; ++i) {
        const double a = rng.range(0, 2 * M_PI);
        // The square root spreads the tufts evenly over the surface; a plain uniform radius would
        // crowd them in the middle. The factor 0.8 keeps their centres off the rim.
        const double r = std::sqrt(rng.uniform()) * 0.8;
        const QPointF pt = c + QPointF(std::cos(a) * is.rx * r, std::sin(a) * is.ry * r);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(scaled(is.topDark, 0.8), 150));
        p.drawEllipse(pt, rng.range(2, 4), rng.range(1.5, 2.5));
    }
}

// A rope bridge sagging between two points, with planks.
void bridge(QPainter& p, const QPointF& a, const QPointF& b, double sag)
{
    // This is the control point of the curve, not a point on it, so the rope dips by only half of
    // `sag`: 18 gives 9 pixels in the middle.
    const QPointF mid = (a + b) / 2 + QPointF(0, sag);
    QPainterPath rope;
    rope.moveTo(a);
    rope.quadTo(mid, b);
    QPainterPath upper;
    upper.moveTo(a - QPointF(0, 8));
    upper.quadTo(mid - QPointF(0, 10), b - QPointF(0, 8));
    p.setPen(QPen(QColor(50, 30, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rope);
    // About one plank per 6 pixels of straight distance. The loop leaves out both ends, so a gap
    // of 57 pixels gives planks = 9 and eight strokes, and a very short bridge gets none. Every
    // second plank also gets a cord up to the handrail.
    const int planks = static_cast<int>(QLineF(a, b).length() / 6);
    for (int i = 1; i < planks; ++i) {
        const double t = static_cast<double>(i) / planks;
        const QPointF pt = rope.pointAtPercent(t);
        p.setPen(QPen(QColor(150, 104, 60), 2.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(pt - QPointF(0, 2.5), pt + QPointF(0, 2.5));
        const QPointF up = upper.pointAtPercent(t);
        if (i % 2 == 0) {
            p.setPen(QPen(QColor(60, 40, 24, 200), 0.8));
            p.drawLine(pt, up);
        }
    }
    p.setPen(QPen(QColor(70, 46, 28), 1.2));
    p.drawPath(upper);
}

} // namespace

// Layers run from far to near: sky, stars, far clouds, small islands, bridges, boss islands, low
// clouds, then title and markers. The painter is closed around each cloudLayer call, because that
// function paints on the image through its own.
QImage buyodoMap()
{
    const int w = 560;
    const int h = 560;
    QImage image(w, h, QImage::Format_RGB32);
    sky(image);
    // Stars high up, then a far cloud layer.
    {
        // The block ends this painter before cloudLayer opens another on the same image. The stars
        // have their own generator, so changing their number leaves the islands as they are.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        Rng stars(1330);
        for (int i = 0; i < 90; ++i) {
            // The power pushes values towards 0, so stars crowd at the top: a draw of 0.5 lands at
            // about 72 of the 252 pixels they may fill.
            const QPointF pt(stars.range(0, w), std::pow(stars.uniform(), 1.8) * h * 0.45);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, static_cast<int>(stars.range(60, 200))));
            p.drawEllipse(pt, 0.9, 0.9);
        }
    }
    cloudLayer(image, 501, 70, 0.16, 0.15, 0.75, QColor(190, 180, 220));

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Rng rng(133);

    // Island centres lie 8 pixels below the marker heights used near the end of this function. The
    // fractions 0.38 and 0.71 appear in both places and have to stay equal, or the markers drift
    // off their islands.
    const double topY = 0.38 * h + 8;
    const double lowY = 0.71 * h + 8;
    // The order, left to right and upper row first, is relied on by the bridges, which use
    // indexes, and by the table of bosses below.
    const std::array<Island, 6> islands = {{
        {QPointF(kColumns[0] * w, topY), 74, 24, QColor(196, 110, 70), QColor(110, 44, 30), 74}, // 폭열신조
        {QPointF(kColumns[1] * w, topY), 78, 26, QColor(176, 196, 210), QColor(90, 104, 140), 84}, // 월석고룡
        {QPointF(kColumns[2] * w, topY), 74, 24, QColor(206, 196, 140), QColor(110, 120, 60), 70}, // 수호신장
        {QPointF(kColumns[0] * w, lowY), 74, 24, QColor(236, 246, 255), QColor(130, 170, 210),
         70}, // 빙백신조
        {QPointF(kColumns[1] * w, lowY), 80, 26, QColor(150, 120, 150), QColor(64, 40, 70), 86}, // 대왕고룡
        {QPointF(kColumns[2] * w, lowY), 74, 24, QColor(120, 190, 100), QColor(40, 100, 50), 70}, // 월각수
    }};

    // Small islands far behind, in the gaps between the boss islands.
    const QPointF farSpots[] = {{0.07 * w, 0.20 * h}, {0.33 * w, 0.55 * h}, {0.66 * w, 0.56 * h},
                                {0.96 * w, 0.50 * h}, {0.72 * w, 0.93 * h}, {0.24 * w, 0.92 * h}};
    for (const QPointF& spot : farSpots) {
        Island far{spot, rng.range(12, 20), 4.5, QColor(120, 136, 176), QColor(80, 90, 130), 16};
        // Lets the sky show through the distant islands. Opacity stays set on the painter, so it
        // has to return to 1.0 before the bridges and boss islands are drawn.
        p.setOpacity(0.75);
        island(p, rng, far);
    }
    p.setOpacity(1.0);
    // Bridges first, so that the islands' edges cover their ends.
    bridge(p, islands[0].centre + QPointF(60, 6), islands[1].centre + QPointF(-62, 6), 18);
    bridge(p, islands[1].centre + QPointF(62, 6), islands[2].centre + QPointF(-60, 6), 18);
    bridge(p, islands[3].centre + QPointF(60, 6), islands[4].centre + QPointF(-62, 6), 18);
    bridge(p, islands[4].centre + QPointF(62, 6), islands[5].centre + QPointF(-60, 6), 18);
    bridge(p, islands[1].centre + QPointF(0, 20), islands[4].centre + QPointF(0, -22), 8);
    for (const Island& is : islands)
        island(p, rng, is);
    p.end();

    // Low clouds drifting in front of the islands' undersides.
    cloudLayer(image, 777, 60, 0.08, 0.80, 1.1, QColor(255, 226, 220));

    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    titleRibbon(p, QPointF(0.33 * w, 0.09 * h), "부유도", "하늘에 떠 있는 섬", QColor(140, 170, 240));
    compassRose(p, QPointF(0.94 * w, 0.15 * h), 17, QColor(150, 170, 230), QColor(20, 26, 60));

    struct Boss
    {
        int key;
        const char* name;
        QColor accent;
    };
    // Entry i belongs to islands[i]. The keys follow the keypad, 4 5 6 above 1 2 3, and are only
    // printed.
    const Boss bosses[6] = {{4, "폭열신조", QColor(255, 110, 40)}, {5, "월석고룡", QColor(190, 160, 255)},
                            {6, "수호신장", QColor(255, 210, 80)}, {1, "빙백신조", QColor(120, 210, 255)},
                            {2, "대왕고룡", QColor(230, 90, 200)}, {3, "월각수", QColor(130, 240, 140)}};
    for (int i = 0; i < 6; ++i) {
        // Index 4 gives column 1 and the lower row, about (274, 398), which is 8 pixels above the
        // centre of islands[4].
        const QPointF c(kColumns[i % 3] * w, (i < 3 ? 0.38 : 0.71) * h);
        spotMarker(p, c, QString::number(bosses[i].key), QString::fromUtf8(bosses[i].name), bosses[i].accent);
    }
    p.end();
    // Unlike on the desert map, the vignette comes last here and so also applies to the title and
    // the markers.
    vignette(image, 0.5, 0.5);
    return image;
}

// A sheet in which every pixel is exactly (255, 0, 255), as large as the picture from buyodoMap.
// It gets no noise, gradient or vignette, so no second colour appears in it.
QImage colourKey()
{
    QImage image(560, 560, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    return image;
}

// ---- settings page ---------------------------------------------------------------------------

QImage settingsBackdrop()
{
    // The size is fixed, and most positions below are fractions of it, while radii and stroke
    // sizes are in pixels. Sky, stars, moon, dunes and camp are painted in that order, so the
    // dunes cover the lower sky.
    const int w = 705;
    const int h = 682;
    QImage image(w, h, QImage::Format_RGB32);
    const QColor top(10, 14, 34);
    const QColor mid(30, 30, 64);
    const QColor horizon(84, 46, 70);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = static_cast<double>(y) / h;
        // The horizon tone is reached at t = 0.78, about row 532, slightly below the base line of
        // the farthest dunes at 0.74.
        const QColor base = t < 0.5 ? mix(top, mid, t / 0.5) : mix(mid, horizon, (t - 0.5) / 0.28);
        for (int x = 0; x < w; ++x) {
            const double n = (fbm(x / 160.0, y / 60.0, 3, 135) - 0.5) * 0.12;
            row[x] = scaled(base, 1.0 + n).rgb();
        }
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Rng rng(135);
    for (int i = 0; i < 220; ++i) {
        // Stars thin out downwards and end at 0.7 h. About one in ten gets the larger radius.
        const QPointF pt(rng.range(0, w), std::pow(rng.uniform(), 1.5) * h * 0.7);
        const double r = rng.uniform() < 0.1 ? 1.3 : 0.8;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 230, 255, static_cast<int>(rng.range(40, 170))));
        p.drawEllipse(pt, r, r);
    }

    // A crescent moon on the right, away from the controls.
    const QPointF moon(0.84 * w, 0.22 * h);
    QRadialGradient halo(moon, 90);
    halo.setColorAt(0.0, QColor(200, 210, 255, 60));
    halo.setColorAt(1.0, QColor(200, 210, 255, 0));
    p.setBrush(halo);
    p.drawEllipse(moon, 90, 90);
    QPainterPath disc;
    disc.addEllipse(moon, 26, 26);
    QPainterPath bite;
    // The cut-out circle is offset by about 13 pixels and reaches past the disc's edge, which
    // leaves a crescent open to the upper right and about 16 pixels thick at its widest.
    bite.addEllipse(moon + QPointF(11, -7), 23, 23);
    p.setBrush(QColor(236, 232, 210));
    p.drawPath(disc.subtracted(bite));

    // Three ranges of dunes, darker towards the viewer.
    const QColor ranges[3] = {QColor(44, 30, 52), QColor(28, 20, 36), QColor(14, 10, 20)};
    const double baseY[3] = {0.74, 0.82, 0.91};
    // Painted from the farthest range to the nearest, so each one covers the foot of the one
    // before it. The index also changes the noise seed and the wavelengths, which keeps the ridges
    // from running parallel.
    for (int r = 0; r < 3; ++r) {
        QPainterPath ridge;
        ridge.moveTo(0, h);
        // Steps of 5 end exactly on the width of 705. With a width that is not a multiple of 5,
        // the outline would slant from the last point down to the corner and leave a gap at the
        // right edge.
        for (int x = 0; x <= w; x += 5) {
            const double y = baseY[r] * h - 70 * fbm(x / (220.0 - r * 40), r * 3.0, 3, 900 + r) +
                             10 * std::sin(x / (90.0 + 30 * r) + r);
            ridge.lineTo(x, y);
        }
        ridge.lineTo(w, h);
        ridge.closeSubpath();
        QLinearGradient fill(0, baseY[r] * h - 40, 0, h);
        fill.setColorAt(0.0, ranges[r].lighter(130));
        fill.setColorAt(1.0, ranges[r]);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(ridge);
    }
    // A small camp with a fire far off on the right.
    const QPointF fire(0.86 * w, 0.835 * h);
    QRadialGradient glow(fire, 40);
    glow.setColorAt(0.0, QColor(255, 150, 60, 120));
    glow.setColorAt(1.0, QColor(255, 150, 60, 0));
    p.setBrush(glow);
    p.drawEllipse(fire, 40, 40);
    p.setBrush(QColor(12, 8, 16));
    p.drawPolygon(QPolygonF({fire + QPointF(-30, 4), fire + QPointF(-18, -14), fire + QPointF(-6, 4)}));
    p.drawPolygon(QPolygonF({fire + QPointF(8, 4), fire + QPointF(17, -10), fire + QPointF(26, 4)}));
    p.setBrush(QColor(255, 200, 110));
    p.drawEllipse(fire + QPointF(0, 2), 2.2, 2.2);
    p.end();

    vignette(image, 0.75, 0.35);
    return image;
}

} // namespace art
