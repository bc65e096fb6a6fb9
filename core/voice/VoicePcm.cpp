#include "core/voice/VoicePcm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vek {

namespace {

constexpr std::chrono::milliseconds kLeadKept{30};
constexpr std::chrono::milliseconds kTailKept{60};

std::size_t framesOf(std::chrono::milliseconds length, int rate)
{
    return std::size_t(std::max<std::int64_t>(0, length.count()) * rate / 1000);
}

std::size_t frameCount(const PcmWave& wave)
{
    const int bytes = wave.bytesPerFrame();
    return bytes > 0 ? wave.samples.size() / std::size_t(bytes) : 0;
}

double sampleAt(const PcmWave& wave, std::size_t index)
{
    if (wave.bitsPerSample == 8)
        return (wave.samples[index] - 128) / 128.0;
    const unsigned char* p = wave.samples.data() + 2 * index;
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8)) / 32768.0;
}

// The wave's frames as mono samples of -1 to 1.
std::vector<double> monoOf(const PcmWave& wave)
{
    const std::size_t frames = frameCount(wave);
    std::vector<double> mono(frames);
    const std::size_t channels = std::size_t(wave.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += sampleAt(wave, f * channels + c);
        mono[f] = sum / double(channels);
    }
    return mono;
}

void putSample(std::vector<unsigned char>& out, std::size_t index, double value)
{
    const long scaled = std::lround(std::clamp(value, -1.0, 1.0) * 32767.0);
    const auto bits = std::uint16_t(std::int16_t(scaled));
    out[2 * index] = static_cast<unsigned char>(bits & 0xff);
    out[2 * index + 1] = static_cast<unsigned char>(bits >> 8);
}

PcmWave emptyVoice()
{
    PcmWave voice;
    voice.channels = 1;
    voice.sampleRate = kVoiceRate;
    voice.bitsPerSample = 16;
    return voice;
}

// RMS of the voice PCM's frames [first, first + count).
double rmsOf(const PcmWave& voice, std::size_t first, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double s = sampleAt(voice, i);
        sum += s * s;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

} // namespace

bool isVoicePcm(const PcmWave& wave)
{
    return wave.channels == 1 && wave.bitsPerSample == 16 && wave.sampleRate == kVoiceRate;
}

PcmWave toVoicePcm(const PcmWave& wave)
{
    PcmWave voice = emptyVoice();
    if (wave.sampleRate <= 0 || wave.channels <= 0 || (wave.bitsPerSample != 8 && wave.bitsPerSample != 16))
        return voice;
    if (isVoicePcm(wave)) {
        voice.samples.assign(wave.samples.begin(),
                             wave.samples.begin() + std::ptrdiff_t(frameCount(wave) * 2));
        return voice;
    }
    std::vector<double> mono = monoOf(wave);
    const std::size_t in = mono.size();
    const std::size_t out = std::size_t(std::uint64_t(in) * kVoiceRate / std::uint64_t(wave.sampleRate));
    if (out == 0)
        return voice;
    const double step = double(wave.sampleRate) / kVoiceRate;
    // Going down in rate, a moving average as wide as the step keeps most of what the new rate cannot
    // hold from folding back into the speech band.
    const std::size_t width = step >= 2 ? std::size_t(std::lround(step)) : 1;
    if (width > 1) {
        std::vector<double> averaged(in);
        double sum = 0;
        for (std::size_t i = 0; i < in; ++i) {
            sum += mono[i];
            if (i >= width)
                sum -= mono[i - width];
            averaged[i] = sum / double(std::min(i + 1, width));
        }
        // The average lags by half its width; read it that much later.
        const std::size_t lag = (width - 1) / 2;
        for (std::size_t i = 0; i < in; ++i)
            mono[i] = averaged[std::min(in - 1, i + lag)];
    }
    voice.samples.resize(out * 2);
    for (std::size_t j = 0; j < out; ++j) {
        const double at = double(j) * step;
        const std::size_t i = std::min(in - 1, std::size_t(at));
        const double part = at - double(i);
        const double next = mono[std::min(in - 1, i + 1)];
        putSample(voice.samples, j, mono[i] * (1 - part) + next * part);
    }
    return voice;
}

PcmWave trimSilence(const PcmWave& voice)
{
    PcmWave trimmed = emptyVoice();
    const std::size_t frames = frameCount(voice);
    const std::size_t window = kVoiceRate / 100;
    std::size_t first = frames;
    std::size_t last = 0;
    for (std::size_t at = 0; at < frames; at += window) {
        const std::size_t count = std::min(window, frames - at);
        if (rmsOf(voice, at, count) > kSilenceLevel) {
            first = std::min(first, at);
            last = at + count;
        }
    }
    if (first >= last)
        return trimmed;
    first -= std::min(first, framesOf(kLeadKept, kVoiceRate));
    last = std::min(frames, last + framesOf(kTailKept, kVoiceRate));
    trimmed.samples.assign(voice.samples.begin() + std::ptrdiff_t(first * 2),
                           voice.samples.begin() + std::ptrdiff_t(last * 2));
    return trimmed;
}

void appendPcm(PcmWave& to, const PcmWave& voice)
{
    to.samples.insert(to.samples.end(), voice.samples.begin(),
                      voice.samples.begin() + std::ptrdiff_t(frameCount(voice) * 2));
}

void appendSilence(PcmWave& to, std::chrono::milliseconds length)
{
    to.samples.resize(to.samples.size() + framesOf(length, kVoiceRate) * 2, 0);
}

std::chrono::milliseconds pcmLength(const PcmWave& wave)
{
    if (wave.sampleRate <= 0)
        return std::chrono::milliseconds(0);
    const std::uint64_t frames = frameCount(wave);
    const std::uint64_t rate = std::uint64_t(wave.sampleRate);
    return std::chrono::milliseconds((frames * 1000 + rate - 1) / rate);
}

SpeechLevel speechLevel(const PcmWave& voice)
{
    SpeechLevel level;
    const std::size_t frames = frameCount(voice);
    const std::size_t window = kVoiceRate / 50;
    for (std::size_t at = 0; at + window <= frames; at += window) {
        const double rms = rmsOf(voice, at, window);
        level.peak = std::max(level.peak, rms);
        if (rms > kSpeechLevel)
            level.loudSeconds += double(window) / kVoiceRate;
    }
    return level;
}

PcmWave spokenSound(const PcmWave* attention, std::chrono::milliseconds attentionLimit, const PcmWave& speech)
{
    PcmWave sound = emptyVoice();
    if (attention && attention->sampleRate > 0 && frameCount(*attention) > 0) {
        PcmWave clip;
        clip.channels = attention->channels;
        clip.sampleRate = attention->sampleRate;
        clip.bitsPerSample = attention->bitsPerSample;
        const std::size_t kept = std::min(frameCount(*attention), framesOf(attentionLimit, clip.sampleRate));
        clip.samples.assign(attention->samples.begin(),
                            attention->samples.begin() +
                                std::ptrdiff_t(kept * std::size_t(clip.bytesPerFrame())));
        PcmWave voice = toVoicePcm(clip);
        const std::size_t frames = frameCount(voice);
        const std::size_t fade = std::min(frames, framesOf(kAttentionFade, kVoiceRate));
        for (std::size_t i = 0; i < fade; ++i) {
            const std::size_t at = frames - fade + i;
            putSample(voice.samples, at, sampleAt(voice, at) * double(fade - i) / double(fade + 1));
        }
        appendPcm(sound, voice);
        appendSilence(sound, kAttentionPause);
    }
    if (isVoicePcm(speech))
        appendPcm(sound, speech);
    else
        appendPcm(sound, toVoicePcm(speech));
    return sound;
}

std::chrono::milliseconds spokenLength(std::size_t attentionFrames, int attentionRate,
                                       std::chrono::milliseconds attentionLimit, const PcmWave& speech)
{
    std::size_t frames = frameCount(speech);
    if (!isVoicePcm(speech))
        frames = speech.sampleRate > 0
                     ? std::size_t(std::uint64_t(frames) * kVoiceRate / std::uint64_t(speech.sampleRate))
                     : 0;
    if (attentionFrames > 0 && attentionRate > 0) {
        const std::size_t kept = std::min(attentionFrames, framesOf(attentionLimit, attentionRate));
        frames += std::size_t(std::uint64_t(kept) * kVoiceRate / std::uint64_t(attentionRate));
        frames += framesOf(kAttentionPause, kVoiceRate);
    }
    const std::uint64_t rate = kVoiceRate;
    return std::chrono::milliseconds((std::uint64_t(frames) * 1000 + rate - 1) / rate);
}

} // namespace vek
