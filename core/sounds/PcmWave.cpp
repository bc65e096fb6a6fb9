#include "core/sounds/PcmWave.h"

#include "core/sounds/AlarmSound.h"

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

} // namespace vek
