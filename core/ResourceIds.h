#pragma once

// Numbers of the program's resources. Code names a resource only through these.
namespace vek::res {

// Icons
constexpr int kIconApp = 128; // application icon, 16 to 256 px
// Board icons: shown at 24 px, with files of 48 and 96 px beside them ("151-48") for scaled screens
constexpr int kIconLive = 151;       // heart on a green disc
constexpr int kIconReadyRed = 152;   // lightning bolt on a red disc (blink flag 1)
constexpr int kIconReadyGreen = 153; // lightning bolt on a green disc (blink flag 0)
constexpr int kIconIdle = 156;       // hand tapping
constexpr int kIconCounting = 177;   // skull on a dark disc

// Pictures
constexpr int kBitmapColourKey = 134; // 560 x 560, all magenta: see-through background
constexpr int kBitmapSettings = 135;  // 705 x 682, settings page background

// Manual pictures, in showing order 184, 185, 186, 188, 187
constexpr int kBitmapManualKeys = 184;
constexpr int kBitmapManualIcons = 185;
constexpr int kBitmapManualOptions = 186;
constexpr int kBitmapManualMaker = 187;
constexpr int kBitmapManualNotes = 188;

// Waves
constexpr int kWaveFallback = 157;   // short click for an alarm kind outside the list
constexpr int kWaveFirstAlarm = 159; // alarm kind k plays wave 159 + k
constexpr int kWaveLastAlarm = 172;

} // namespace vek::res
