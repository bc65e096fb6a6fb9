#include "tests/voice/VoiceTestWaves.h"

#include "core/voice/VoicePcm.h"

#include <cmath>
#include <numbers>

namespace vek::test {

PcmWave tone(int channels, int rate, int bits, double seconds, double hertz, double level)
{
    PcmWave wave;
    wave.channels = channels;
    wave.sampleRate = rate;
    wave.bitsPerSample = bits;
    const auto frames = std::size_t(seconds * rate);
    for (std::size_t f = 0; f < frames; ++f) {
        const double value = level * std::sin(2 * std::numbers::pi * hertz * double(f) / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                wave.samples.push_back(static_cast<unsigned char>(std::lround(128 + value * 127)));
            } else {
                const auto bitsOf = std::uint16_t(std::int16_t(std::lround(value * 32767)));
                wave.samples.push_back(static_cast<unsigned char>(bitsOf & 0xff));
                wave.samples.push_back(static_cast<unsigned char>(bitsOf >> 8));
            }
        }
    }
    return wave;
}

PcmWave voiceTone(double seconds, double hertz, double level)
{
    return tone(1, kVoiceRate, 16, seconds, hertz, level);
}

PcmWave voiceSilence(double seconds)
{
    return tone(1, kVoiceRate, 16, seconds, 0, 0);
}

Bytes riffOf(const PcmWave& wave, std::uint16_t encoding)
{
    Bytes riff = wave.encode();
    riff[20] = static_cast<unsigned char>(encoding & 0xff); // the format tag of the "fmt " chunk
    riff[21] = static_cast<unsigned char>(encoding >> 8);
    return riff;
}

std::vector<double> monoSamples(const PcmWave& voice)
{
    std::vector<double> samples(voice.samples.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            std::int16_t(std::uint16_t(voice.samples[2 * i] | voice.samples[2 * i + 1] << 8)) / 32768.0;
    return samples;
}

double rms(const std::vector<double>& samples, std::size_t first, std::size_t count)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = first; i < first + count && i < samples.size(); ++i, ++n)
        sum += samples[i] * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

double crossingsPerSecond(const std::vector<double>& samples, int rate)
{
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    return samples.empty() ? 0 : crossings * double(rate) / double(samples.size());
}

} // namespace vek::test
