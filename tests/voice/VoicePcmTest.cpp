// The voice's PCM: any wave converted to 16-bit mono at the voice's rate keeping its pitch, level and
// length; silent ends trimmed; and the spoken sound laid out as attention, pause, speech.
#include "core/voice/VoicePcm.h"

#include "core/sounds/AlarmSound.h"
#include "tests/voice/VoiceTestWaves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using vek::kVoiceRate;
using vek::test::crossingsPerSecond;
using vek::test::monoSamples;
using vek::test::rms;
using vek::test::tone;

struct FormatCase
{
    int channels;
    int rate;
    int bits;
};

class ToVoicePcmTest : public testing::TestWithParam<FormatCase>
{
};

// A 440 Hz tone at half scale stays a 440 Hz tone at half scale (RMS 0.354) of the same length.
TEST_P(ToVoicePcmTest, KeepsPitchLevelAndLength)
{
    const FormatCase& c = GetParam();
    const vek::PcmWave in = tone(c.channels, c.rate, c.bits, 1.0, 440, 0.5);
    const vek::PcmWave out = vek::toVoicePcm(in);
    ASSERT_TRUE(vek::isVoicePcm(out));
    const std::size_t frames = in.samples.size() / std::size_t(in.bytesPerFrame());
    EXPECT_EQ(out.samples.size() / 2, frames * kVoiceRate / std::size_t(c.rate));
    const std::vector<double> samples = monoSamples(out);
    EXPECT_NEAR(crossingsPerSecond(samples, kVoiceRate), 440, 3);
    // A moving average over two samples takes a little off 440 Hz at 44.1 kHz and up; 8 bits add noise.
    EXPECT_NEAR(rms(samples, 0, samples.size()), 0.5 / std::sqrt(2.0), 0.012);
}

INSTANTIATE_TEST_SUITE_P(Formats, ToVoicePcmTest,
                         testing::Values(FormatCase{1, 22050, 16}, FormatCase{1, 8000, 8},
                                         FormatCase{1, 11025, 8}, FormatCase{2, 11025, 8},
                                         FormatCase{1, 21276, 16}, FormatCase{2, 44100, 16},
                                         FormatCase{1, 48000, 16}, FormatCase{2, 96000, 16}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return std::to_string(info.param.channels) + "ch_" +
                                    std::to_string(info.param.rate) + "Hz_" +
                                    std::to_string(info.param.bits) + "bit";
                         });

TEST(ToVoicePcmTest, HighToneGoingDownInRateIsDamped)
{
    // 20 kHz cannot be held at 22050 Hz; it must not come back as a loud tone of its alias, 2050 Hz.
    const vek::PcmWave out = vek::toVoicePcm(tone(1, 48000, 16, 0.5, 20000, 0.5));
    const std::vector<double> samples = monoSamples(out);
    EXPECT_LT(rms(samples, 0, samples.size()), 0.1);
}

TEST(ToVoicePcmTest, NothingToConvert)
{
    vek::PcmWave none;
    EXPECT_TRUE(vek::toVoicePcm(none).samples.empty());
    EXPECT_TRUE(vek::toVoicePcm(tone(1, 48000, 16, 0.00001)).samples.empty());
}

TEST(TrimSilenceTest, KeepsTheLoudPartAndALittleAroundIt)
{
    vek::PcmWave voice = vek::test::voiceSilence(0.5);
    vek::appendPcm(voice, vek::test::voiceTone(1.0));
    vek::appendPcm(voice, vek::test::voiceSilence(0.7));
    const vek::PcmWave trimmed = vek::trimSilence(voice);
    // 30 ms before, the tone, 60 ms after, to the 10 ms window.
    EXPECT_NEAR(double(trimmed.samples.size() / 2) / kVoiceRate, 1.09, 0.011);
    const std::vector<double> samples = monoSamples(trimmed);
    EXPECT_LT(rms(samples, 0, kVoiceRate / 100), 0.001);
    EXPECT_GT(rms(samples, kVoiceRate * 4 / 100, kVoiceRate / 100), 0.3);

    EXPECT_TRUE(vek::trimSilence(vek::test::voiceSilence(1.0)).samples.empty());
    EXPECT_TRUE(vek::trimSilence(vek::test::voiceTone(1.0, 300, 0.005)).samples.empty());
}

TEST(SpeechLevelTest, MeasuresTheLoudPart)
{
    vek::PcmWave voice = vek::test::voiceTone(0.8, 300, 0.2);
    vek::appendPcm(voice, vek::test::voiceSilence(0.5));
    const vek::SpeechLevel level = vek::speechLevel(voice);
    EXPECT_NEAR(level.peak, 0.2 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(level.loudSeconds, 0.8, 0.021);
}

// The attention part: the wave's first half second, faded out; then 150 ms of silence; then the speech.
TEST(SpokenSoundTest, AttentionThenPauseThenSpeech)
{
    const vek::PcmWave attention = tone(2, 11025, 8, 2.0, 1000, 0.8);
    const vek::PcmWave speech = vek::test::voiceTone(1.2, 300, 0.5);
    const vek::PcmWave sound = vek::spokenSound(&attention, 500ms, speech);
    ASSERT_TRUE(vek::isVoicePcm(sound));
    const std::size_t attentionFrames = 5512 * std::size_t(kVoiceRate) / 11025; // 0.5 s of 11025 Hz
    const std::size_t pauseFrames = std::size_t(kVoiceRate) * 150 / 1000;
    ASSERT_EQ(sound.samples.size() / 2, attentionFrames + pauseFrames + speech.samples.size() / 2);

    const std::vector<double> samples = monoSamples(sound);
    const std::size_t ms = kVoiceRate / 1000;
    EXPECT_NEAR(crossingsPerSecond({samples.begin(), samples.begin() + std::ptrdiff_t(400 * ms)}, kVoiceRate),
                1000, 10);
    EXPECT_GT(rms(samples, 300 * ms, 50 * ms), 0.5);
    // Faded: the last milliseconds of the attention part are far quieter than its body.
    EXPECT_LT(rms(samples, attentionFrames - 5 * ms, 5 * ms), 0.08);
    EXPECT_EQ(rms(samples, attentionFrames, pauseFrames), 0.0);
    EXPECT_NEAR(rms(samples, attentionFrames + pauseFrames, speech.samples.size() / 2), 0.5 / std::sqrt(2.0),
                0.002);
}

TEST(SpokenSoundTest, AShortWavePlaysWholeAndNoWaveLeavesTheSpeechAlone)
{
    const vek::PcmWave click = tone(1, 22050, 16, 0.06, 2000);
    const vek::PcmWave speech = vek::test::voiceTone(1.0);
    EXPECT_EQ(vek::spokenSound(&click, 500ms, speech).samples.size() / 2,
              click.samples.size() / 2 + std::size_t(kVoiceRate) * 150 / 1000 + speech.samples.size() / 2);
    EXPECT_EQ(vek::spokenSound(nullptr, 500ms, speech).samples, speech.samples);
}

// Both players report lengths by spokenLength, without making the sound (the real one makes it on its
// own thread); it agrees with the sound made, for every wave the alarm can lead with and speech in the
// voice's format or not.
TEST(SpokenSoundTest, LengthWithoutMakingTheSoundAgrees)
{
    for (const vek::PcmWave& speech : {vek::test::voiceTone(1.37), tone(2, 44100, 8, 1.1)})
        for (const vek::WaveFormat& format : vek::kWaveFormats) {
            const vek::PcmWave wave = tone(
                format.channels, format.sampleRate, format.bitsPerSample,
                double(format.dataBytes) / (format.sampleRate * format.channels * format.bitsPerSample / 8));
            const std::size_t frames = wave.samples.size() / std::size_t(wave.bytesPerFrame());
            for (std::chrono::milliseconds limit : {0ms, 100ms, 500ms, 10000ms})
                EXPECT_EQ(vek::spokenLength(frames, wave.sampleRate, limit, speech),
                          vek::pcmLength(vek::spokenSound(&wave, limit, speech)))
                    << format.waveId << " " << limit.count();
        }
    EXPECT_EQ(vek::spokenLength(0, 0, 500ms, vek::test::voiceTone(1.37)),
              vek::pcmLength(vek::test::voiceTone(1.37)));
}

} // namespace
