// eSpeak NG's Korean voice in-process: every piece of the spoken alarm renders to 0.4 to 4 s of speech
// with the energy of speech, on the worker's thread; the whole set is timed and its memory measured.
// The engine starts once per process: ctest runs every test in a process of its own, and a test that
// needs an engine of its own skips when an earlier one in the same process used it.
#include "platform/espeak/EspeakSynthesiser.h"

#include "core/voice/VoiceCache.h"
#include "core/voice/VoicePcm.h"
#include "core/voice/VoicePhrase.h"
#include "core/voice/VoiceWorker.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;

// Resident memory of this process in kB.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Every piece rendered by a worker, as the overlay has them: once per process.
struct Rendered
{
    vek::VoiceCache cache;
    std::optional<vek::VoiceWorker::Preparation> preparation;

    Rendered()
    {
        const long before = residentKilobytes();
        const auto started = std::chrono::steady_clock::now();
        {
            vek::VoiceWorker worker(
                cache, [] { return vek::EspeakSynthesiser::create(); }, "");
            worker.prepare();
            if (worker.waitIdle(60s))
                preparation = worker.lastPreparation();
        }
        const auto took = std::chrono::steady_clock::now() - started;
        if (preparation)
            std::printf("eSpeak NG: %d pieces rendered in %.0f ms (%.0f ms with the engine's start and end); "
                        "cache %zu kB of PCM; resident memory %+ld kB\n",
                        preparation->rendered,
                        std::chrono::duration<double, std::milli>(preparation->synthesisTime).count(),
                        std::chrono::duration<double, std::milli>(took).count(), cache.bytes() / 1024,
                        residentKilobytes() - before);
    }
};

const Rendered& rendered()
{
    static const Rendered once;
    return once;
}

class EspeakPieceTest : public testing::TestWithParam<int>
{
};

TEST_P(EspeakPieceTest, RendersToSpeechOfAUsualLength)
{
    const Rendered& all = rendered();
    ASSERT_TRUE(all.preparation) << "the worker did not finish";
    ASSERT_FALSE(all.preparation->synthesiserMissing) << "eSpeak NG or its Korean voice is missing";
    const vek::VoicePiece& piece = vek::voicePieces()[std::size_t(GetParam())];
    const auto speech = all.cache.piece(GetParam());
    ASSERT_TRUE(speech) << piece.spoken;
    ASSERT_TRUE(vek::isVoicePcm(*speech));
    const vek::SpeechLevel level = vek::speechLevel(*speech);
    std::printf("%s (\"%s\"): %.2f s, %.2f s above -30 dBFS, loudest 20 ms at %.2f of full scale\n",
                piece.name.c_str(), piece.spoken.c_str(), speech->seconds(), level.loudSeconds, level.peak);
    EXPECT_GE(speech->seconds(), 0.4);
    EXPECT_LE(speech->seconds(), 4.0);
    // Speech, not a click or a hum: loud (above -20 dBFS at its peak) for a good part of its length.
    EXPECT_GT(level.peak, 0.1);
    EXPECT_GT(level.loudSeconds, 0.4 * speech->seconds());
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, EspeakPieceTest, testing::Range(0, vek::kVoicePieceCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return "piece" + std::to_string(info.param);
                         });

// An announcement of two slots, joined from pieces, lasts about as long as the pieces and pauses, and
// stays within what the queue can play before the next one is five seconds late.
TEST(EspeakJoinTest, AJoinedAnnouncementStaysShort)
{
    const Rendered& all = rendered();
    const vek::VoiceSlotMask slots = vek::voiceSlotBit(0) | vek::voiceSlotBit(4);
    const auto joined = all.cache.utterance(vek::VoiceBoard::Hyulpoong, slots);
    ASSERT_TRUE(joined);
    const double pieces = all.cache.piece(0)->seconds() + all.cache.piece(4)->seconds() +
                          all.cache.piece(vek::kSuffixPiece)->seconds();
    EXPECT_NEAR(joined->seconds(), pieces + 0.34, 0.01);
    EXPECT_LT(joined->seconds(), 5.0);
    std::printf("\"%s\": %.2f s\n", vek::voicePhrase(vek::VoiceBoard::Hyulpoong, slots).c_str(),
                joined->seconds());
}

TEST(EspeakSynthesiserTest, OneEngineAtATimeAndOncePerProcess)
{
    if (!vek::EspeakSynthesiser::canStart())
        GTEST_SKIP() << "an earlier test in this process used the engine; run this one alone";
    std::string why;
    auto first = vek::EspeakSynthesiser::create({}, &why);
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(first->sampleRate(), vek::kVoiceRate);
    EXPECT_FALSE(vek::EspeakSynthesiser::canStart());
    EXPECT_FALSE(vek::EspeakSynthesiser::create({}, &why));
    EXPECT_EQ(why, "eSpeak NG is in use already");

    const auto phrase = first->render("대왕고룡, 십 초 전");
    ASSERT_TRUE(phrase);
    EXPECT_GT(phrase->seconds(), 1.0);
    EXPECT_FALSE(first->render(""));
    EXPECT_FALSE(first->render(std::string(5000, 'a')));

    first.reset();
    EXPECT_FALSE(vek::EspeakSynthesiser::canStart());
    EXPECT_FALSE(vek::EspeakSynthesiser::create({}, &why));
    EXPECT_EQ(why, "eSpeak NG has ended in this process and does not start again");
}

TEST(EspeakSynthesiserTest, AVoiceItDoesNotHaveIsRefused)
{
    if (!vek::EspeakSynthesiser::canStart())
        GTEST_SKIP() << "an earlier test in this process used the engine; run this one alone";
    vek::EspeakSynthesiser::Settings settings;
    settings.voice = "no-such-voice";
    std::string why;
    EXPECT_FALSE(vek::EspeakSynthesiser::create(settings, &why));
    EXPECT_NE(why.find("no Korean voice"), std::string::npos) << why;
}

} // namespace
