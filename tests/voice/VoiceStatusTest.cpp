// What the settings page says after a preparation: the recordings used, the files left aside and why,
// and names that fall back to the alarm wave; file names from the player's folder shown safely.
#include "core/voice/VoiceStatus.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

struct StatusCase
{
    const char* name;
    VoiceWorker::Preparation preparation;
    std::string text;
};

VoiceWorker::Preparation prepared(std::vector<VoiceFileNote> notes, bool synthesiserMissing = false,
                                  std::vector<int> failed = {})
{
    VoiceWorker::Preparation preparation;
    preparation.folderFound = !notes.empty();
    preparation.notes = std::move(notes);
    preparation.synthesiserMissing = synthesiserMissing;
    preparation.failed = std::move(failed);
    return preparation;
}

class VoiceStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(VoiceStatusTest, SaysWhatThePlayerShouldKnow)
{
    EXPECT_EQ(voiceStatusText(GetParam().preparation), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Preparations, VoiceStatusTest,
    ::testing::Values(
        StatusCase{"NothingToSay", prepared({}), ""},
        StatusCase{"RecordingsUsed",
                   prepared({{"혈돼.wav", VoiceFileStatus::Ok}, {"십 초 전.wav", VoiceFileStatus::Ok}}),
                   "내 녹음 2개를 씁니다."},
        StatusCase{"FilesLeftAsideInTheirOrder",
                   prepared({{"a.wav", VoiceFileStatus::UnknownName},
                             {"혈돼.wav", VoiceFileStatus::TooLong},
                             {"지휘 사갈.wav", VoiceFileStatus::NotPcmWave},
                             {"월각수.wav", VoiceFileStatus::Ok}}),
                   "내 녹음 1개를 씁니다. 쓰지 않은 음성 파일: a.wav (어느 몬스터의 이름과도 맞지 않습니다), "
                   "혈돼.wav (5초보다 깁니다), 지휘 사갈.wav (PCM WAV 파일이 아니거나 잘렸습니다 (8·16비트 "
                   "PCM만))."},
        StatusCase{"NoEngine", prepared({}, true),
                   "음성 합성을 쓸 수 없어 녹음이 없는 이름은 알람 소리로 알립니다."},
        StatusCase{"NamesNotRendered", prepared({{"혈돼", VoiceFileStatus::NotWaveName}}, false, {3, 15}),
                   "쓰지 않은 음성 파일: 혈돼 (이름이 .wav로 끝나야 합니다). 이름 2개를 합성하지 못해 알람 "
                   "소리로 알립니다."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownFileNameTest, ControlCharactersBrokenTextAndLengthAreTamed)
{
    EXPECT_EQ(shownFileName("무막 옆 사갈.wav"), "무막 옆 사갈.wav");
    EXPECT_EQ(shownFileName("a\nb\tc\x7f.wav"), "a?b?c?.wav");
    EXPECT_EQ(shownFileName("\xff\xc3.wav"), "\xEF\xBF\xBD\xEF\xBF\xBD.wav");
    EXPECT_EQ(shownFileName("\xed\x95"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "a sequence cut short";
    const std::string longName(100, 'x');
    EXPECT_EQ(shownFileName(longName), std::string(kMaxShownNameLength, 'x') + "…");
    std::string hangul;
    for (std::size_t i = 0; i < kMaxShownNameLength + 5; ++i)
        hangul += "가";
    EXPECT_EQ(shownFileName(hangul), hangul.substr(0, 3 * kMaxShownNameLength) + "…")
        << "cut between characters, never inside one";
}

} // namespace
} // namespace vek
