#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Loads the program's embedded resources by their numbers (resources/ResourceIds.h).
namespace vek {

// Registers the embedded resources; call once before the first load (repeated calls do nothing).
void initResources();

QString iconPath(int iconId);
QString bitmapPath(int bitmapId);
QString wavePath(int waveId);

// A board icon, shown at 24 x 24, with its 48 and 96 px files for scaled screens; or the application
// icon with all its sizes, 16 to 256 px, for 128.
QIcon loadIcon(int iconId);
QPixmap loadBitmap(int bitmapId);

} // namespace vek
