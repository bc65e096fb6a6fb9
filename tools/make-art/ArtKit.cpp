#include "tools/make-art/ArtKit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace art {

std::uint64_t Rng::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform()
{
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::range(double lo, double hi)
{
    return lo + (hi - lo) * uniform();
}

int Rng::below(int n)
{
    return static_cast<int>(uniform() * n);
}

namespace {

double latticeValue(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = latticeValue(ix, iy, seed);
    const double b = latticeValue(ix + 1, iy, seed);
    const double c = latticeValue(ix, iy + 1, seed);
    const double d = latticeValue(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fbm(double x, double y, int octaves, std::uint32_t seed)
{
    double sum = 0.0;
    double amplitude = 0.5;
    double norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + 101u * static_cast<std::uint32_t>(i));
        norm += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / norm;
}

namespace {
QString g_regularFamily;
QString g_boldFamily;
} // namespace

bool loadFonts()
{
    // Explicit files rather than a fontconfig match, so the pictures do not depend on what else is installed.
    const int regular = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
    const int bold = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf");
    if (regular < 0 || bold < 0) {
        std::fprintf(stderr, "NanumGothic not found (Debian package fonts-nanum)\n");
        return false;
    }
    g_regularFamily = QFontDatabase::applicationFontFamilies(regular).value(0);
    g_boldFamily = QFontDatabase::applicationFontFamilies(bold).value(0);
    return !g_regularFamily.isEmpty();
}

QFont font(double pixelSize, bool bold)
{
    QFont f(bold ? g_boldFamily : g_regularFamily);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

void haloText(QPainter& p, const QPointF& baseline, const QString& text, const QFont& f, const QColor& fill,
              const QColor& halo, double haloWidth)
{
    QPainterPath path;
    path.addText(baseline, f, text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (haloWidth > 0) {
        p.setPen(QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // The glyphs themselves go through the text renderer, which places them more crisply than a path fill.
    p.setFont(f);
    p.setPen(fill);
    p.drawText(baseline, text);
    p.restore();
}

void haloTextCentred(QPainter& p, const QPointF& centre, const QString& text, const QFont& f,
                     const QColor& fill, const QColor& halo, double haloWidth)
{
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(text);
    const QPointF baseline(centre.x() - w / 2, centre.y() + (fm.ascent() - fm.descent()) / 2);
    haloText(p, baseline, text, f, fill, halo, haloWidth);
}

namespace {

bool isHangul(QChar c)
{
    return (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) ||
           (c.unicode() >= 0x3130 && c.unicode() <= 0x318F);
}

// Korean is wrapped between words, not between syllables: glue every letter of a word to the next one
// with a word joiner. Markup (tags and entities) is left alone.
QString keepWordsTogether(const QString& html)
{
    QString out;
    out.reserve(html.size() * 2);
    bool inTag = false;
    bool inEntity = false;
    QChar previous;
    for (const QChar c : html) {
        if (inTag) {
            out += c;
            inTag = c != u'>';
            continue;
        }
        if (c == u'<') {
            inTag = true;
            out += c;
            continue;
        }
        const bool letter = !c.isSpace() && !inEntity;
        if (letter && !previous.isNull() && (isHangul(c) || isHangul(previous)))
            out += QChar(0x2060);
        if (c == u'&')
            inEntity = true;
        else if (inEntity && c == u';')
            inEntity = false;
        out += c;
        previous = (letter && c != u'&') ? c : QChar();
    }
    return out;
}

void setUpDocument(QTextDocument& doc, double width, const QString& html, const QFont& base)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(base);
    doc.setTextWidth(width);
    doc.setHtml(keepWordsTogether(html));
}

} // namespace

double richText(QPainter& p, const QPointF& topLeft, double width, const QString& html, const QFont& base,
                const QColor& colour)
{
    QTextDocument doc;
    setUpDocument(doc, width, html, base);
    p.save();
    p.translate(topLeft);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    doc.documentLayout()->draw(&p, context);
    p.restore();
    return doc.size().height();
}

double richTextHeight(double width, const QString& html, const QFont& base)
{
    QTextDocument doc;
    setUpDocument(doc, width, html, base);
    return doc.size().height();
}

namespace {

// One horizontal box pass over premultiplied ARGB, with edges clamped.
void boxPass(std::vector<float>& data, int w, int h, int radius, bool horizontal)
{
    const int len = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    std::vector<float> line(static_cast<size_t>(len) * 4);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float* {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            return &data[(static_cast<size_t>(y) * w + x) * 4];
        };
        float sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const float* px = at(std::clamp(i, 0, len - 1));
            for (int c = 0; c < 4; ++c)
                sum[c] += px[c];
        }
        const float inv = 1.0f / (2 * radius + 1);
        for (int i = 0; i < len; ++i) {
            for (int c = 0; c < 4; ++c)
                line[static_cast<size_t>(i) * 4 + c] = sum[c] * inv;
            const float* out = at(std::clamp(i - radius, 0, len - 1));
            const float* in = at(std::clamp(i + radius + 1, 0, len - 1));
            for (int c = 0; c < 4; ++c)
                sum[c] += in[c] - out[c];
        }
        for (int i = 0; i < len; ++i) {
            float* px = at(i);
            for (int c = 0; c < 4; ++c)
                px[c] = line[static_cast<size_t>(i) * 4 + c];
        }
    }
}

} // namespace

QImage blurred(const QImage& image, int radius)
{
    if (radius <= 0)
        return image;
    const QImage::Format format = image.format();
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    std::vector<float> data(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float* px = &data[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = qRed(row[x]);
            px[1] = qGreen(row[x]);
            px[2] = qBlue(row[x]);
            px[3] = qAlpha(row[x]);
        }
    }
    const int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, w, h, r, true);
        boxPass(data, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* px = &data[(static_cast<size_t>(y) * w + x) * 4];
            auto c = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = c(px[3]);
            row[x] = qRgba(std::min(c(px[0]), a), std::min(c(px[1]), a), std::min(c(px[2]), a), a);
        }
    }
    return src.convertToFormat(format);
}

void vignette(QImage& image, double strength, double inner)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = image.rect();
    const double radius = std::hypot(r.width(), r.height()) / 2;
    QRadialGradient g(r.center(), radius);
    g.setColorAt(0.0, QColor(0, 0, 0, 0));
    g.setColorAt(inner, QColor(0, 0, 0, 0));
    g.setColorAt(1.0, QColor(0, 0, 0, static_cast<int>(255 * strength)));
    p.fillRect(r, g);
}

bool savePng(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

} // namespace art
