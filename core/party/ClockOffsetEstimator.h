#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vek {

// How far one sender's clock is ahead of ours, learnt from its live messages.
//
// Each live message gives a sample: the sender's clock reading in it less our clock when it arrived.
// That is the true offset less the message's delay on the way, and a delay is never negative, so the
// largest sample is the one that travelled fastest and the closest to the truth (a minimum-delay
// filter). The estimate is the largest of the last kSamples samples that arrived within
// kSampleLifetimeMs of the newest one, so that a drift between the clocks is followed and one fast
// message long ago does not rule for ever. The estimate errs by the shortest delay among them: the
// broker's round, tens of milliseconds.
//
// Retained messages must not be added: their delay is the time they waited on the broker.
// A sender's clock is expected to run steadily (PartyClock); a step in it is followed once the samples
// from before it have left the window.
//
// Units: milliseconds, both clocks as milliseconds since 1970. Not thread-safe: one thread (the party
// thread, inside PartyInbox).
class ClockOffsetEstimator
{
public:
    static constexpr int kSamples = 16;
    static constexpr std::int64_t kSampleLifetimeMs = 15 * 60 * 1000;

    void addSample(std::int64_t senderClockMs, std::int64_t receivedAtMs);
    // The sender's clock less ours; empty before the first sample.
    std::optional<std::int64_t> offsetMs() const { return m_offset; }
    // A reading of the sender's clock as a moment on ours; empty before the first sample.
    std::optional<std::int64_t> toLocalMs(std::int64_t senderClockMs) const;
    int sampleCount() const { return m_count; }

private:
    struct Sample
    {
        std::int64_t offsetMs = 0;
        std::int64_t receivedAtMs = 0;
    };

    std::array<Sample, kSamples> m_samples{};
    int m_count = 0;
    int m_next = 0; // where the next sample goes
    std::optional<std::int64_t> m_offset;
};

} // namespace vek
