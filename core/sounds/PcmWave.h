#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vek {

// The samples of one wave as a sound server takes them, without the RIFF wrapping: unsigned 8-bit
// or signed 16-bit little-endian PCM, frames of interleaved channels.
struct PcmWave
{
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<unsigned char> samples; // whole frames only

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    double seconds() const;

    // Reads a RIFF wave; nullopt for anything parseWave refuses or that holds no whole frame.
    static std::optional<PcmWave> decode(const unsigned char* riff, std::size_t size);
    // The wave as a RIFF file of uncompressed PCM, which decode() reads back as it is.
    std::vector<unsigned char> encode() const;
};

} // namespace vek
