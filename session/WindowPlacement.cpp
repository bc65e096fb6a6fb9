#include "session/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace vek {

namespace {

constexpr std::int64_t kGripWidth = 64;
constexpr std::int64_t kGripHeight = 24;

std::int64_t overlap(std::int64_t start, std::int64_t length, std::int64_t otherStart,
                     std::int64_t otherLength)
{
    return std::max<std::int64_t>(0, std::min(start + length, otherStart + otherLength) -
                                         std::max(start, otherStart));
}

} // namespace

bool placeIsOnScreens(WindowPlace place, int width, int height, std::span<const ScreenArea> screens)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::int64_t stripHeight = std::min<std::int64_t>(kGripHeight, height);
    const std::int64_t needWidth = std::min<std::int64_t>(kGripWidth, width);
    for (const ScreenArea& screen : screens) {
        if (overlap(place.x, width, screen.x, screen.width) >= needWidth &&
            overlap(place.y, stripHeight, screen.y, screen.height) >= stripHeight)
            return true;
    }
    return false;
}

} // namespace vek
