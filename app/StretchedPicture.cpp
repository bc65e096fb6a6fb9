#include "app/StretchedPicture.h"

#include <QPainter>
#include <QWidget>

namespace vek {

void StretchedPicture::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_stretched = QPixmap();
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
        m_stretched = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_stretched.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, m_stretched);
}

}  // namespace vek
