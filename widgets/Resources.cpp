#include "widgets/Resources.h"

#include "core/ResourceIds.h"

// The resources live in a static library: their registration must be pulled in by name.
static void initEmbeddedResources()
{
    Q_INIT_RESOURCE(art);
    Q_INIT_RESOURCE(sounds);
}

namespace vek {

void initResources()
{
    static const bool done = (initEmbeddedResources(), true);
    (void)done;
}

QString iconPath(int iconId)
{
    return QStringLiteral(":/icon/%1").arg(iconId);
}
QString bitmapPath(int bitmapId)
{
    return QStringLiteral(":/bitmap/%1").arg(bitmapId);
}
QString wavePath(int waveId)
{
    return QStringLiteral(":/wave/%1").arg(waveId);
}

QIcon loadIcon(int iconId)
{
    // Every size there is, so that QIcon picks the one nearest above the size in device pixels.
    QIcon icon;
    if (iconId != res::kIconApp) {
        icon.addFile(iconPath(iconId), QSize(24, 24));
        for (int size : {48, 96})
            icon.addFile(QStringLiteral("%1-%2").arg(iconPath(iconId)).arg(size), QSize(size, size));
        return icon;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 96, 128, 256})
        icon.addFile(QStringLiteral(":/icon/128-%1").arg(size), QSize(size, size));
    return icon;
}

QPixmap loadBitmap(int bitmapId)
{
    return QPixmap(bitmapPath(bitmapId));
}

} // namespace vek
