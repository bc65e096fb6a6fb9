// The voice's cache: announcements joined from the pieces in board order with their pauses, the
// player's recordings before the synthesised speech, nothing while a piece is missing, and readers
// that keep what they took while a writer replaces it.
#include "core/voice/VoiceCache.h"

#include "core/voice/VoicePcm.h"
#include "tests/voice/VoiceTestWaves.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using vek::VoiceBoard;
using vek::voiceSlotBit;

// Piece p is a tone of 100 + 10 p Hz lasting 0.2 + 0.01 p s: each piece can be told by its pitch.
std::shared_ptr<const vek::PcmWave> pieceTone(int piece, double level = 0.5)
{
    return std::make_shared<const vek::PcmWave>(
        vek::test::voiceTone(0.2 + 0.01 * piece, 100 + 10.0 * piece, level));
}

void fill(vek::VoiceCache& cache)
{
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        cache.setSynthesised(piece, pieceTone(piece));
}

std::size_t frames(const vek::PcmWave& wave)
{
    return wave.samples.size() / 2;
}

std::size_t pauseFrames(std::chrono::milliseconds pause)
{
    return std::size_t(pause.count()) * vek::kVoiceRate / 1000;
}

// What the speech holds from `at`, `count` frames long: its pitch.
double pitchAt(const vek::PcmWave& speech, std::size_t at, std::size_t count)
{
    const std::vector<double> all = vek::test::monoSamples(speech);
    return vek::test::crossingsPerSecond(
        {all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + count)}, vek::kVoiceRate);
}

TEST(VoiceCacheTest, JoinsNamesInBoardOrderWithPausesThenTheEnding)
{
    vek::VoiceCache cache;
    fill(cache);
    const auto speech = cache.utterance(VoiceBoard::Hyulpoong, voiceSlotBit(4) | voiceSlotBit(0));
    ASSERT_TRUE(speech);
    ASSERT_TRUE(vek::isVoicePcm(*speech));
    const std::size_t first = frames(*pieceTone(0));
    const std::size_t second = frames(*pieceTone(4));
    const std::size_t ending = frames(*pieceTone(vek::kSuffixPiece));
    const std::size_t namePause = pauseFrames(vek::VoiceCache::kNamePause);
    const std::size_t suffixPause = pauseFrames(vek::VoiceCache::kSuffixPause);
    ASSERT_EQ(frames(*speech), first + namePause + second + suffixPause + ending);
    EXPECT_NEAR(pitchAt(*speech, 0, first), 100, 6);
    EXPECT_EQ(pitchAt(*speech, first, namePause), 0);
    EXPECT_NEAR(pitchAt(*speech, first + namePause, second), 140, 6);
    EXPECT_NEAR(pitchAt(*speech, frames(*speech) - ending, ending), 250, 6);

    // 부유도's pieces follow 혈풍사막's nine.
    const auto boss = cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(1));
    ASSERT_TRUE(boss);
    EXPECT_NEAR(pitchAt(*boss, 0, frames(*pieceTone(10))), 200, 6);
}

TEST(VoiceCacheTest, ARecordingTakesThePlaceOfTheSynthesisedPiece)
{
    vek::VoiceCache cache;
    fill(cache);
    const int piece = vek::voicePieceOf(VoiceBoard::Hyulpoong, 6);
    auto recorded = std::make_shared<const vek::PcmWave>(vek::test::voiceTone(0.8, 600));
    cache.setRecorded(piece, recorded);
    EXPECT_EQ(cache.piece(piece), recorded);
    const auto speech = cache.utterance(VoiceBoard::Hyulpoong, voiceSlotBit(6));
    ASSERT_TRUE(speech);
    EXPECT_NEAR(pitchAt(*speech, 0, frames(*recorded)), 600, 6);
    cache.setRecorded(piece, nullptr);
    EXPECT_NEAR(pitchAt(*cache.utterance(VoiceBoard::Hyulpoong, voiceSlotBit(6)), 0, 4000), 160, 6);
}

TEST(VoiceCacheTest, NothingWhileAPieceIsMissing)
{
    vek::VoiceCache cache;
    EXPECT_FALSE(cache.utterance(VoiceBoard::Hyulpoong, voiceSlotBit(0)));
    fill(cache);
    cache.setSynthesised(vek::voicePieceOf(VoiceBoard::Buyodo, 3), nullptr);
    EXPECT_TRUE(cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(0)));
    EXPECT_FALSE(cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(0) | voiceSlotBit(3)));
    // The ending is in every announcement; a recording of it stands in for the synthesised one.
    cache.setSynthesised(vek::kSuffixPiece, nullptr);
    EXPECT_FALSE(cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(0)));
    cache.setRecorded(vek::kSuffixPiece, pieceTone(vek::kSuffixPiece));
    EXPECT_TRUE(cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(0)));
    EXPECT_FALSE(cache.utterance(VoiceBoard::Buyodo, 0));
    EXPECT_FALSE(cache.utterance(VoiceBoard::Buyodo, voiceSlotBit(7)));
}

TEST(VoiceCacheTest, CountsTheBytesItHolds)
{
    vek::VoiceCache cache;
    EXPECT_EQ(cache.bytes(), 0u);
    fill(cache);
    // What the waves take in memory, which may be more than their samples.
    std::size_t expected = 0;
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        expected += cache.piece(piece)->samples.capacity();
    EXPECT_EQ(cache.bytes(), expected);
    const auto recorded = pieceTone(3);
    cache.setRecorded(3, recorded);
    EXPECT_EQ(cache.bytes(), expected + recorded->samples.capacity());
}

// The worker replaces pieces while the announcer joins them: every announcement read is whole, made
// of one version or the other of each piece, never of a half-replaced one.
TEST(VoiceCacheTest, ReadersKeepWholePiecesWhileAWriterReplacesThem)
{
    vek::VoiceCache cache;
    fill(cache);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 300; ++round)
            for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
                cache.setRecorded(piece, round % 2 ? pieceTone(piece, 0.25) : nullptr);
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done) {
                const auto speech = cache.utterance(VoiceBoard::Hyulpoong, voiceSlotBit(0) | voiceSlotBit(8));
                const std::size_t expected =
                    frames(*pieceTone(0)) + frames(*pieceTone(8)) + frames(*pieceTone(vek::kSuffixPiece)) +
                    pauseFrames(vek::VoiceCache::kNamePause) + pauseFrames(vek::VoiceCache::kSuffixPause);
                if (!speech || frames(*speech) != expected)
                    ++bad;
            }
        });
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
