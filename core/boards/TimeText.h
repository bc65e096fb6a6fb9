#pragma once

#include <cstdint>
#include <string>

namespace vek {

// Remaining time as the boards write it: "%d분 %d초" from 60 s up, else "%d초" (negative counts too).
std::string timeText(std::int32_t seconds);

// The mark of a slot's corrections: "(%d)" when negative, else nothing.
std::string correctionText(std::int32_t correction);

// The clock label: "현재 시간 : " and "%02d:%02d:%02d" (so -1 reads "-1").
std::string clockText(int hour, int minute, int second);

// The same texts appended to `out`: written into storage a pass keeps, they allocate nothing once it has
// grown to their size.
void appendTimeText(std::string& out, std::int32_t seconds);
void appendClockText(std::string& out, int hour, int minute, int second);

} // namespace vek
