#pragma once

#include "core/sounds/PcmWave.h"

#include <chrono>
#include <cstddef>

// The PCM the voice keeps and joins: signed 16-bit mono at kVoiceRate, the synthesiser's own format.
// Recordings and attention waves in any other format PcmWave holds are converted once, when read.
namespace vek {

constexpr int kVoiceRate = 22050;

bool isVoicePcm(const PcmWave& wave);

// The wave as voice PCM: channels averaged, 8-bit widened, resampled by linear interpolation (after
// a moving average as wide as the step when the rate goes down, so that little folds back). Holds
// floor(frames × kVoiceRate / rate) frames; no samples for a wave without a frame or a rate.
PcmWave toVoicePcm(const PcmWave& wave);

// Silence below this level (RMS of 10 ms, as a fraction of full scale, about -42 dBFS) is trimmed
// from the ends of every piece; speech lies far above it.
constexpr double kSilenceLevel = 0.008;
// Voice PCM without its silent start and end, keeping a little of each so no onset or decay is
// clipped. No samples when nothing in it is louder than kSilenceLevel.
PcmWave trimSilence(const PcmWave& voice);

// Appends voice PCM, or silence, to voice PCM.
void appendPcm(PcmWave& to, const PcmWave& voice);
void appendSilence(PcmWave& to, std::chrono::milliseconds length);

// How long the wave plays, rounded up to the millisecond.
std::chrono::milliseconds pcmLength(const PcmWave& wave);

// How loud the voice PCM is, by windows of 20 ms: the loudest window's RMS and how long it is louder
// than kSpeechLevel (about -30 dBFS), both as fractions of full scale and seconds.
constexpr double kSpeechLevel = 0.03;
struct SpeechLevel
{
    double peak = 0;
    double loudSeconds = 0;
};
SpeechLevel speechLevel(const PcmWave& voice);

// The sound of a spoken alarm: the first `attentionLimit` of the attention wave (all of it when
// shorter), its last kAttentionFade faded out so the cut does not click, kAttentionPause of silence,
// then the speech; as voice PCM. Without an attention wave, the speech alone.
constexpr std::chrono::milliseconds kAttentionFade{60};
constexpr std::chrono::milliseconds kAttentionPause{150};
PcmWave spokenSound(const PcmWave* attention, std::chrono::milliseconds attentionLimit,
                    const PcmWave& speech);
// pcmLength(spokenSound(...)) for an attention wave of `attentionFrames` frames at `attentionRate`
// (0 frames: none), without making the sound.
std::chrono::milliseconds spokenLength(std::size_t attentionFrames, int attentionRate,
                                       std::chrono::milliseconds attentionLimit, const PcmWave& speech);

} // namespace vek
