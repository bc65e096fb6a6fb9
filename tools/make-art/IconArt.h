#pragma once

#include <QImage>

// The board icons and the application icon, drawn as vectors so that any size can be produced;
// the program uses the board icons at 24 px and the application icon at 16, 32, 48 and 64 px.
namespace art {

// One of the board icons (resources/ResourceIds.h: idle, live, the two ready icons, counting).
QImage boardIcon(int iconId, int size);

// The application icon: a stopwatch whose hand is a sword, over a blood-red sweep.
QImage appIcon(int size);

}  // namespace art
