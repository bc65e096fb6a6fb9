#pragma once

#include <string_view>

namespace vek {

// Equal but for the case of ASCII letters, as the settings file compares its names. Other bytes
// (UTF-8 included) must match exactly, a NUL too.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace vek
