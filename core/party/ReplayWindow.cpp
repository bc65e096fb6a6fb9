#include "core/party/ReplayWindow.h"

namespace vek {

bool ReplayWindow::seen(std::uint32_t counter) const
{
    if (counter == 0 || counter == m_highest)
        return true;
    if (counter > m_highest)
        return false;
    const std::uint32_t back = m_highest - counter; // 1 .. m_highest - 1
    return back > kWidth || (m_below >> (back - 1) & 1) != 0;
}

bool ReplayWindow::take(std::uint32_t counter)
{
    if (seen(counter))
        return false;
    if (counter > m_highest) {
        const std::uint32_t shift = counter - m_highest;
        if (m_highest == 0 || shift > kWidth) {
            m_below = 0; // the old highest and all below it fall out of the window
        } else {
            // The old highest becomes bit shift - 1, the bits below it move up with it.
            m_below = (shift < 64 ? m_below << shift : 0) | (std::uint64_t(1) << (shift - 1));
        }
        m_highest = counter;
    } else {
        m_below |= std::uint64_t(1) << (m_highest - counter - 1);
    }
    return true;
}

} // namespace vek
