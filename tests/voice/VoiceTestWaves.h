#pragma once

#include "core/sounds/PcmWave.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vek::test {

using Bytes = std::vector<unsigned char>;

// A sine of `hertz` at `level` (fraction of full scale) lasting `seconds`, in the given format.
PcmWave tone(int channels, int rate, int bits, double seconds, double hertz = 440, double level = 0.5);
// Voice PCM (16-bit mono at the voice's rate): a tone, or silence.
PcmWave voiceTone(double seconds, double hertz = 300, double level = 0.5);
PcmWave voiceSilence(double seconds);

// The wave as a RIFF file: a "fmt " chunk of `encoding` (1: PCM) and a "data" chunk.
Bytes riffOf(const PcmWave& wave, std::uint16_t encoding = 1);

// Mono samples of -1 to 1 of a 16-bit mono wave.
std::vector<double> monoSamples(const PcmWave& voice);
double rms(const std::vector<double>& samples, std::size_t first, std::size_t count);
// Upward zero crossings per second over the samples: the frequency of a clean tone.
double crossingsPerSecond(const std::vector<double>& samples, int rate);

} // namespace vek::test
