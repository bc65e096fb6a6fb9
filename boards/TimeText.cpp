/*
 * Turns second counts, corrections and clock readings into short display strings, independent of
 * any board state.
 */
#include "boards/TimeText.h"

#include <cstdio>

namespace vek {

std::string timeText(std::int32_t seconds)
{
    char buffer[48];
    // Negative counts stay in plain seconds: 125 gives "2분 5초", -75 gives "-75초".
    if (seconds >= 60)
        std::snprintf(buffer, sizeof buffer, "%d분 %d초", int(seconds / 60), int(seconds % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%d초", int(seconds));
    return buffer;
}

std::string correctionText(std::int32_t correction)
{
    // Zero yields no text; -10 gives "(-10)".
    if (correction >= 0)
        return {};
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "(%d)", int(correction));
    return buffer;
}

std::string clockText(int hour, int minute, int second)
{
    char buffer[64];
    // The sign counts towards the two-digit width, so -1 prints as "-1".
    std::snprintf(buffer, sizeof buffer, "현재 시간 : %02d:%02d:%02d", hour, minute, second);
    return buffer;
}

} // namespace vek
