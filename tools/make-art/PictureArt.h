#pragma once

#include <QImage>

// The background pictures of the pages.
namespace art {

QImage hyulpoongMap();     // the 혈풍사막 board: desert map with the nine spawn points
QImage buyodoMap();        // the 부유도 board: floating islands with the six boss points
QImage colourKey();        // plain magenta, the colour key of the see-through background
QImage settingsBackdrop(); // the settings page: a calm dusk

} // namespace art
