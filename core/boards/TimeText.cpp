#include "core/boards/TimeText.h"

#include <cstdio>

namespace vek {

void appendTimeText(std::string& out, std::int32_t seconds)
{
    char buffer[48];
    int length;
    if (seconds >= 60)
        length = std::snprintf(buffer, sizeof buffer, "%d분 %d초", int(seconds / 60), int(seconds % 60));
    else
        length = std::snprintf(buffer, sizeof buffer, "%d초", int(seconds));
    out.append(buffer, std::size_t(length));
}

void appendClockText(std::string& out, int hour, int minute, int second)
{
    char buffer[64];
    const int length =
        std::snprintf(buffer, sizeof buffer, "현재 시간 : %02d:%02d:%02d", hour, minute, second);
    out.append(buffer, std::size_t(length));
}

std::string timeText(std::int32_t seconds)
{
    std::string text;
    appendTimeText(text, seconds);
    return text;
}

std::string correctionText(std::int32_t correction)
{
    if (correction >= 0)
        return {};
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "(%d)", int(correction));
    return buffer;
}

std::string clockText(int hour, int minute, int second)
{
    std::string text;
    appendClockText(text, hour, minute, second);
    return text;
}

} // namespace vek
