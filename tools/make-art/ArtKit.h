#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>

class QPainter;
class QPainterPath;

// Small drawing kit shared by the generators: a seeded random source, smooth noise, the program's
// fonts and a few text helpers. Everything here is deterministic, so a re-run gives the same files.
namespace art {

// splitmix64: tiny, fast and the same on every platform and standard library.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    double uniform();                   // [0, 1)
    double range(double lo, double hi); // [lo, hi)
    int below(int n);                   // [0, n)

private:
    std::uint64_t m_state;
};

// Smooth value noise in [0, 1] and its fractal sum, both pure functions of their arguments.
double valueNoise(double x, double y, std::uint32_t seed);
double fbm(double x, double y, int octaves, std::uint32_t seed);

// Registers NanumGothic (regular and bold) from the installed font files; false if they are missing.
bool loadFonts();
QFont font(double pixelSize, bool bold = false);

QColor mix(const QColor& a, const QColor& b, double t);
QColor withAlpha(QColor c, int alpha);

// Text with a soft dark halo, so it reads on busy backgrounds.
void haloText(QPainter& p, const QPointF& baseline, const QString& text, const QFont& f, const QColor& fill,
              const QColor& halo = QColor(0, 0, 0, 200), double haloWidth = 3.0);
// Same, centred on a point.
void haloTextCentred(QPainter& p, const QPointF& centre, const QString& text, const QFont& f,
                     const QColor& fill, const QColor& halo = QColor(0, 0, 0, 200), double haloWidth = 3.0);

// Rich text (a small subset of HTML) laid out in a column of the given width; returns its height.
double richText(QPainter& p, const QPointF& topLeft, double width, const QString& html, const QFont& base,
                const QColor& colour);
double richTextHeight(double width, const QString& html, const QFont& base);

// Gaussian-like blur by three box passes; keeps the format of the input.
QImage blurred(const QImage& image, int radius);

// Darkens the corners.
void vignette(QImage& image, double strength, double inner = 0.45);

// Writes a PNG and reports failure on stderr.
bool savePng(const QImage& image, const QString& path);

} // namespace art
