#pragma once

#include "core/session/SessionFile.h"

#include <span>

namespace vek {

// A screen's rectangle on the desktop, in pixels.
struct ScreenArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Whether a window of this size put at `place` could still be taken by its title bar: at least 64
// pixels (or the whole width of a narrower window) of its top 24 pixels lie on one screen. A place
// that fails this, after a screen was unplugged or the resolution went down, is not used.
bool placeIsOnScreens(WindowPlace place, int width, int height, std::span<const ScreenArea> screens);

// The part of the window's top-left that must be on a screen for the window to be used: the title bar
// and the row of tab captions, as wide as the captions reach.
struct ReachableTop
{
    int width = 0;
    int height = 0;
};

// Where a window of this size goes when its saved place passes placeIsOnScreens: the place itself when
// its reachable top lies wholly on the screens, otherwise the nearest place where it lies on the screen
// that shows most of the window (a place with only the title bar on a screen would leave the tabs out of
// reach).
WindowPlace keepTopReachable(WindowPlace place, int width, int height, ReachableTop top,
                             std::span<const ScreenArea> screens);

} // namespace vek
