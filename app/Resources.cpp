#include "app/Resources.h"

#include "resources/ResourceIds.h"

namespace vek {

QString iconPath(int iconId) { return QStringLiteral(":/icon/%1").arg(iconId); }
QString bitmapPath(int bitmapId) { return QStringLiteral(":/bitmap/%1").arg(bitmapId); }
QString wavePath(int waveId) { return QStringLiteral(":/wave/%1").arg(waveId); }

QIcon loadIcon(int iconId)
{
    if (iconId != res::kIconApp)
        return QIcon(iconPath(iconId));
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icon/128-%1").arg(size), QSize(size, size));
    return icon;
}

QPixmap loadBitmap(int bitmapId) { return QPixmap(bitmapPath(bitmapId)); }

}  // namespace vek
