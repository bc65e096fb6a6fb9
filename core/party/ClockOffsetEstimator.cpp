#include "core/party/ClockOffsetEstimator.h"

#include <algorithm>

namespace vek {

void ClockOffsetEstimator::addSample(std::int64_t senderClockMs, std::int64_t receivedAtMs)
{
    m_samples[m_next] = Sample{senderClockMs - receivedAtMs, receivedAtMs};
    m_next = (m_next + 1) % kSamples;
    m_count = std::min(m_count + 1, kSamples);

    std::int64_t best = m_samples[(m_next + kSamples - 1) % kSamples].offsetMs;
    for (int i = 0; i < m_count; ++i) {
        const Sample& sample = m_samples[i];
        if (receivedAtMs - sample.receivedAtMs <= kSampleLifetimeMs)
            best = std::max(best, sample.offsetMs);
    }
    m_offset = best;
}

std::optional<std::int64_t> ClockOffsetEstimator::toLocalMs(std::int64_t senderClockMs) const
{
    if (!m_offset)
        return std::nullopt;
    return senderClockMs - *m_offset;
}

} // namespace vek
