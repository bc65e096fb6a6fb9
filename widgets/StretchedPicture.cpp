#include "widgets/StretchedPicture.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace vek {

void StretchedPicture::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    prepare();
}

void StretchedPicture::setColourKey(const QColor& key)
{
    m_key = key;
    prepare();
}

void StretchedPicture::prepare()
{
    m_stretched = QPixmap();
    m_keyed = false;
    m_source = m_picture;
    if (!m_key.isValid() || m_picture.isNull())
        return;
    QImage image = m_picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = m_key.rgb() & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == key) {
                line[x] = 0;
                m_keyed = true;
            }
        }
    }
    if (m_keyed)
        m_source = QPixmap::fromImage(std::move(image));
}

void StretchedPicture::paint(QPainter& painter, const QWidget& widget)
{
    if (m_picture.isNull()) {
        painter.fillRect(widget.rect(), widget.palette().color(QPalette::Window));
        return;
    }
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    if (m_stretched.size() != pixels) {
        m_stretched = m_source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_stretched.setDevicePixelRatio(ratio);
    }
    if (!m_keyed) {
        painter.drawPixmap(0, 0, m_stretched);
        return;
    }
    // Transparent pixels replace what lies below them rather than being blended onto it.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_stretched);
    painter.setCompositionMode(mode);
}

} // namespace vek
