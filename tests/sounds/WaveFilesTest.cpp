// The shipped waves, read from the source tree: each must be in exactly its table format, with a
// plain 44-byte PCM header, start and end on silence, and stay clear of clipping.
#include "core/sounds/AlarmSound.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Sample i of the data as a value in [-1, 1].
double sampleAt(const std::vector<unsigned char>& b, int bits, std::size_t i)
{
    if (bits == 8)
        return (int(b[44 + i]) - 128) / 128.0;
    return std::int16_t(u16(b, 44 + 2 * i)) / 32768.0;
}

class WaveFile : public testing::TestWithParam<vek::WaveFormat>
{
};

TEST_P(WaveFile, MatchesItsFormatRow)
{
    const vek::WaveFormat& row = GetParam();
    const auto bytes = readFile(std::string(VEK_WAVE_DIR) + "/" + std::to_string(row.waveId) + ".wav");
    const std::size_t pad = row.dataBytes % 2;
    ASSERT_EQ(bytes.size(), 44u + row.dataBytes + pad);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 16), 16u);
    EXPECT_EQ(u16(bytes, 20), 1); // PCM
    EXPECT_EQ(u16(bytes, 22), row.channels);
    EXPECT_EQ(u32(bytes, 24), std::uint32_t(row.sampleRate));
    const int block = row.channels * row.bitsPerSample / 8;
    EXPECT_EQ(u32(bytes, 28), std::uint32_t(row.sampleRate * block));
    EXPECT_EQ(u16(bytes, 32), block);
    EXPECT_EQ(u16(bytes, 34), row.bitsPerSample);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(bytes, 40), std::uint32_t(row.dataBytes));

    const auto parsed = vek::parseWave(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dataBytes, std::size_t(row.dataBytes));
}

TEST_P(WaveFile, IsLoudWithoutClippingAndFadesAtBothEnds)
{
    const vek::WaveFormat& row = GetParam();
    const auto bytes = readFile(std::string(VEK_WAVE_DIR) + "/" + std::to_string(row.waveId) + ".wav");
    ASSERT_GE(bytes.size(), 44u + row.dataBytes);
    const std::size_t samples = std::size_t(row.dataBytes) / (row.bitsPerSample / 8);
    double peak = 0;
    for (std::size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(sampleAt(bytes, row.bitsPerSample, i)));
    EXPECT_GT(peak, 0.6) << "too quiet to carry over a game";
    EXPECT_LT(peak, 0.9) << "no headroom";
    // The first and last frames are silence (within one step of 8-bit rounding): no click.
    for (int c = 0; c < row.channels; ++c) {
        EXPECT_LT(std::abs(sampleAt(bytes, row.bitsPerSample, std::size_t(c))), 0.01);
        EXPECT_LT(std::abs(sampleAt(bytes, row.bitsPerSample,
                                    samples - std::size_t(row.channels) + std::size_t(c))),
                  0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, WaveFile, testing::ValuesIn(vek::kWaveFormats),
                         [](const testing::TestParamInfo<vek::WaveFormat>& info) {
                             return "wave" + std::to_string(info.param.waveId);
                         });

} // namespace
