// A RIFF wave turned into the samples a sound server takes: only uncompressed 8- or 16-bit PCM,
// whole frames only.
#include "core/sounds/PcmWave.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void putTag(Bytes& b, const char* tag)
{
    // One byte at a time: GCC 12 at -O2 warns wrongly about a range insert into an empty vector.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(tag[i]));
}

// A wave of `dataBytes` bytes counting up from 1, in the given format.
Bytes riff(int channels, int rate, int bits, std::uint32_t dataBytes, std::uint16_t encoding = 1)
{
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, encoding);
    put16(b, std::uint16_t(channels));
    put32(b, std::uint32_t(rate));
    put32(b, std::uint32_t(rate * channels * bits / 8));
    put16(b, std::uint16_t(channels * bits / 8));
    put16(b, std::uint16_t(bits));
    putTag(b, "data");
    put32(b, dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        b.push_back(static_cast<unsigned char>(i + 1));
    return b;
}

struct DecodeCase
{
    std::string name;
    Bytes riff;
    bool decodes;
    std::size_t samples; // bytes kept
};

class PcmWaveDecode : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(PcmWaveDecode, KeepsWholeFramesOfPcmOnly)
{
    const DecodeCase& c = GetParam();
    const auto wave = vek::PcmWave::decode(c.riff.data(), c.riff.size());
    ASSERT_EQ(wave.has_value(), c.decodes);
    if (!wave)
        return;
    EXPECT_EQ(wave->samples.size(), c.samples);
    // The samples are the data chunk's bytes from its start, header not included.
    for (std::size_t i = 0; i < wave->samples.size(); ++i)
        ASSERT_EQ(wave->samples[i], static_cast<unsigned char>(i + 1)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Waves, PcmWaveDecode,
    testing::Values(DecodeCase{"mono8", riff(1, 11000, 8, 101), true, 101},
                    DecodeCase{"stereo16HalfFrameDropped", riff(2, 22050, 16, 4 * 10 + 3), true, 40},
                    DecodeCase{"mono16OddByteDropped", riff(1, 21276, 16, 9), true, 8},
                    DecodeCase{"lessThanOneFrame", riff(2, 22050, 16, 3), false, 0},
                    DecodeCase{"noData", riff(1, 8000, 8, 0), false, 0},
                    DecodeCase{"twentyFourBit", riff(1, 22050, 24, 30), false, 0},
                    DecodeCase{"compressed", riff(1, 22050, 16, 30, 2), false, 0},
                    DecodeCase{"empty", Bytes{}, false, 0},
                    DecodeCase{"headerOnly",
                               Bytes{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a'},
                               false, 0}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(PcmWave, KnowsItsLength)
{
    const Bytes bytes = riff(2, 11025, 8, 11025 * 2 * 3);
    const auto wave = vek::PcmWave::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->bytesPerFrame(), 2);
    EXPECT_DOUBLE_EQ(wave->seconds(), 3.0);
    EXPECT_EQ(vek::PcmWave{}.seconds(), 0.0);
}

// What the voice writes and reads back: every format the decoder takes, odd data sizes padded.
TEST(PcmWave, EncodesWhatItDecodesBack)
{
    for (const auto& [channels, rate, bits, frames] :
         {std::tuple{1, 22050, 16, 100}, std::tuple{2, 11025, 8, 7}, std::tuple{1, 8000, 8, 3},
          std::tuple{2, 48000, 16, 1}}) {
        vek::PcmWave wave;
        wave.channels = channels;
        wave.sampleRate = rate;
        wave.bitsPerSample = bits;
        for (int i = 0; i < frames * wave.bytesPerFrame(); ++i)
            wave.samples.push_back(static_cast<unsigned char>(i * 7 + 3));
        const Bytes riff = wave.encode();
        EXPECT_EQ(riff.size() % 2, 0u);
        const std::optional<vek::PcmWave> back = vek::PcmWave::decode(riff.data(), riff.size());
        ASSERT_TRUE(back) << channels << " " << rate << " " << bits;
        EXPECT_EQ(back->channels, channels);
        EXPECT_EQ(back->sampleRate, rate);
        EXPECT_EQ(back->bitsPerSample, bits);
        EXPECT_EQ(back->samples, wave.samples);
    }
}

} // namespace
