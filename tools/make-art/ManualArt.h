#pragma once

#include <QImage>
#include <QString>

// The five pictures of the manual. Pages that show board icons load them from iconDir, so the manual
// always shows the icons the program really uses.
namespace art {

QImage manualPage(int bitmapId, const QString& iconDir);

} // namespace art
