#pragma once

#include <QImage>
#include <QString>

// The board icons and the application icon, drawn as vectors so that any size can be produced;
// the program shows the board icons at 24 px (from files of 24, 48 and 96 px) and the application icon
// at every size from 16 to 256 px.
namespace art {

// One of the board icons (resources/ResourceIds.h: idle, live, the two ready icons, counting).
QImage boardIcon(int iconId, int size);

// The application icon: a stopwatch whose hand is a sword, over a blood-red sweep.
QImage appIcon(int size);

// The application icon as a scalable SVG file, for the icon theme's scalable folder.
bool saveAppIconSvg(const QString& path);

} // namespace art
