#include "core/sounds/PcmWave.h"

#include "core/sounds/AlarmSound.h"

#include <cstdint>

namespace vek {

double PcmWave::seconds() const
{
    if (bytesPerFrame() <= 0 || sampleRate <= 0)
        return 0;
    return double(samples.size() / std::size_t(bytesPerFrame())) / sampleRate;
}

std::optional<PcmWave> PcmWave::decode(const unsigned char* riff, std::size_t size)
{
    const std::optional<ParsedWave> parsed = parseWave(riff, size);
    if (!parsed)
        return std::nullopt;
    PcmWave wave;
    wave.channels = parsed->channels;
    wave.sampleRate = parsed->sampleRate;
    wave.bitsPerSample = parsed->bitsPerSample;
    // A data chunk may end in half a frame; the server takes whole frames only.
    const std::size_t frame = std::size_t(wave.bytesPerFrame());
    const std::size_t usable = parsed->dataBytes / frame * frame;
    if (usable == 0)
        return std::nullopt;
    const unsigned char* first = riff + parsed->dataOffset;
    wave.samples.assign(first, first + usable);
    return wave;
}

std::vector<unsigned char> PcmWave::encode() const
{
    std::vector<unsigned char> riff;
    const auto put = [&riff](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            riff.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    const auto tag = [&riff](const char* name) {
        for (int i = 0; i < 4; ++i)
            riff.push_back(static_cast<unsigned char>(name[i]));
    };
    const auto dataBytes = std::uint32_t(samples.size());
    tag("RIFF");
    put(36 + dataBytes + (dataBytes & 1), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // uncompressed PCM
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(sampleRate), 4);
    put(std::uint32_t(std::uint64_t(sampleRate) * std::uint64_t(bytesPerFrame())),
        4); // may wrap, as its field does
    put(std::uint32_t(bytesPerFrame()), 2);
    put(std::uint32_t(bitsPerSample), 2);
    tag("data");
    put(dataBytes, 4);
    riff.insert(riff.end(), samples.begin(), samples.end());
    if (dataBytes & 1)
        riff.push_back(0); // chunks are padded to an even size
    return riff;
}

} // namespace vek
