#include "core/session/WindowPlacement.h"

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

WindowPlace keepTopReachable(WindowPlace place, int width, int height, ReachableTop top,
                             std::span<const ScreenArea> screens)
{
    // Screens do not overlap: the top is on them when their parts of it add up to all of it, also
    // across the edge between two screens.
    std::int64_t covered = 0;
    for (const ScreenArea& screen : screens)
        covered += overlap(place.x, top.width, screen.x, screen.width) *
                   overlap(place.y, top.height, screen.y, screen.height);
    if (covered >= std::int64_t(top.width) * top.height)
        return place;
    const ScreenArea* best = nullptr;
    std::int64_t bestArea = 0;
    for (const ScreenArea& screen : screens) {
        const std::int64_t area = overlap(place.x, width, screen.x, screen.width) *
                                  overlap(place.y, height, screen.y, screen.height);
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (best == nullptr)
        return place;
    // Pulled in from the right and bottom edges first, then from the left and top, so a screen narrower
    // than the reachable top keeps its left end, where the first tab is.
    const auto pull = [](std::int64_t at, std::int64_t size, std::int64_t start, std::int64_t length) {
        at = std::min(at, start + length - size);
        return int(std::max(at, start));
    };
    return {pull(place.x, top.width, best->x, best->width), pull(place.y, top.height, best->y, best->height)};
}

} // namespace vek
