// What the spoken alarm says: every slot's name as its button shows it, the words the synthesiser
// reads for it, the recording that replaces it, and the phrase for the slots of one pass.
#include "core/voice/VoicePhrase.h"

#include "core/voice/VoicePiece.h"
#include "tests/boards/BuiltinBoards.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using vek::VoiceBoard;
using vek::voiceSlotBit;

struct PieceCase
{
    VoiceBoard board;
    int index; // -1: the ending
    std::string name;
    std::string spoken;
};

class VoicePieceTest : public testing::TestWithParam<PieceCase>
{
};

TEST_P(VoicePieceTest, NameSpokenTextAndFile)
{
    const PieceCase& c = GetParam();
    const int piece = c.index < 0 ? vek::kSuffixPiece : vek::voicePieceOf(c.board, c.index);
    ASSERT_GE(piece, 0);
    const vek::VoicePiece& p = vek::voicePieces().at(std::size_t(piece));
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.spoken, c.spoken);
    EXPECT_EQ(p.fileName, c.name + ".wav");
    if (c.index >= 0) {
        // The name is the one the slot's button shows, second line of its label.
        const std::string label = c.board == VoiceBoard::Hyulpoong ? vek::HyulpoongBoard::slotLabel(c.index)
                                                                   : vek::BuyodoBoard::slotLabel(c.index);
        EXPECT_EQ(label, "[" + std::to_string(c.index + 1) + " Key]\n" + c.name + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EverySlot, VoicePieceTest,
                         testing::Values(PieceCase{VoiceBoard::Hyulpoong, 0, "무막 옆 사갈", "무막 옆 사갈"},
                                         PieceCase{VoiceBoard::Hyulpoong, 1, "흰길 사갈", "흰길 사갈"},
                                         PieceCase{VoiceBoard::Hyulpoong, 2, "지휘 사갈", "지휘 사갈"},
                                         PieceCase{VoiceBoard::Hyulpoong, 3, "무막 뒤 사갈", "무막 뒤 사갈"},
                                         PieceCase{VoiceBoard::Hyulpoong, 4, "중앙 돼지2", "중앙 돼지 이"},
                                         PieceCase{VoiceBoard::Hyulpoong, 5, "혼막 사갈", "혼막 사갈"},
                                         PieceCase{VoiceBoard::Hyulpoong, 6, "혈돼", "혈돼"},
                                         PieceCase{VoiceBoard::Hyulpoong, 7, "중앙 돼지1", "중앙 돼지 일"},
                                         PieceCase{VoiceBoard::Hyulpoong, 8, "언덕 돼지", "언덕 돼지"},
                                         PieceCase{VoiceBoard::Buyodo, 0, "빙백신조", "빙백신조"},
                                         PieceCase{VoiceBoard::Buyodo, 1, "대왕고룡", "대왕고룡"},
                                         PieceCase{VoiceBoard::Buyodo, 2, "월각수", "월각수"},
                                         PieceCase{VoiceBoard::Buyodo, 3, "폭열신조", "폭열신조"},
                                         PieceCase{VoiceBoard::Buyodo, 4, "월석고룡", "월석고룡"},
                                         PieceCase{VoiceBoard::Buyodo, 5, "수호신장", "수호신장"},
                                         PieceCase{VoiceBoard::Hyulpoong, -1, "십 초 전", "십 초 전"}));

TEST(VoicePieceTableTest, EveryPieceOnceAndEveryFileNameDistinct)
{
    ASSERT_EQ(vek::voicePieces().size(), std::size_t(vek::kVoicePieceCount));
    std::set<std::string> files;
    for (const auto& piece : vek::voicePieces())
        files.insert(piece.fileName);
    EXPECT_EQ(files.size(), vek::voicePieces().size());
    EXPECT_EQ(vek::voicePieceOf(VoiceBoard::Hyulpoong, 9), -1);
    EXPECT_EQ(vek::voicePieceOf(VoiceBoard::Buyodo, 6), -1);
    EXPECT_EQ(vek::voicePieceOf(VoiceBoard::Buyodo, -1), -1);
}

struct PhraseCase
{
    std::string what;
    VoiceBoard board;
    vek::VoiceSlotMask slots;
    std::string phrase;
    std::string spoken;
};

class VoicePhraseTest : public testing::TestWithParam<PhraseCase>
{
};

TEST_P(VoicePhraseTest, JoinsTheSlotsInBoardOrder)
{
    const PhraseCase& c = GetParam();
    EXPECT_EQ(vek::voicePhrase(c.board, c.slots), c.phrase);
    EXPECT_EQ(vek::spokenVoicePhrase(c.board, c.slots), c.spoken);
}

INSTANTIATE_TEST_SUITE_P(
    Phrases, VoicePhraseTest,
    testing::Values(
        PhraseCase{"one slot", VoiceBoard::Hyulpoong, voiceSlotBit(0), "무막 옆 사갈 십 초 전",
                   "무막 옆 사갈, 십 초 전"},
        PhraseCase{"a boss", VoiceBoard::Buyodo, voiceSlotBit(1), "대왕고룡 십 초 전", "대왕고룡, 십 초 전"},
        PhraseCase{"two in board order", VoiceBoard::Hyulpoong, voiceSlotBit(4) | voiceSlotBit(0),
                   "무막 옆 사갈, 중앙 돼지2 십 초 전", "무막 옆 사갈, 중앙 돼지 이, 십 초 전"},
        PhraseCase{"three", VoiceBoard::Hyulpoong, voiceSlotBit(8) | voiceSlotBit(7) | voiceSlotBit(6),
                   "혈돼, 중앙 돼지1, 언덕 돼지 십 초 전", "혈돼, 중앙 돼지 일, 언덕 돼지, 십 초 전"},
        PhraseCase{"both birds", VoiceBoard::Buyodo, voiceSlotBit(3) | voiceSlotBit(0),
                   "빙백신조, 폭열신조 십 초 전", "빙백신조, 폭열신조, 십 초 전"},
        PhraseCase{"slots the board lacks are left out", VoiceBoard::Buyodo,
                   voiceSlotBit(5) | voiceSlotBit(6) | voiceSlotBit(8), "수호신장 십 초 전",
                   "수호신장, 십 초 전"},
        PhraseCase{"none", VoiceBoard::Hyulpoong, 0, "", ""},
        PhraseCase{"none of the board's", VoiceBoard::Buyodo, voiceSlotBit(7), "", ""}),
    [](const testing::TestParamInfo<PhraseCase>& info) {
        std::string name;
        for (char c : info.param.what)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct NumberCase
{
    unsigned value;
    std::string text;
};

TEST(SinoKoreanNumberTest, ReadsNumbersAsKoreanDoes)
{
    const NumberCase cases[] = {{0, "영"},
                                {1, "일"},
                                {2, "이"},
                                {9, "구"},
                                {10, "십"},
                                {11, "십일"},
                                {20, "이십"},
                                {99, "구십구"},
                                {100, "백"},
                                {305, "삼백오"},
                                {1000, "천"},
                                {2024, "이천이십사"},
                                {9999, "구천구백구십구"}};
    for (const NumberCase& c : cases)
        EXPECT_EQ(vek::sinoKoreanNumber(c.value), c.text) << c.value;
}

TEST(SpokenTextTest, NumbersInNamesAreWrittenOutApart)
{
    const std::pair<std::string, std::string> cases[] = {
        {"중앙 돼지2", "중앙 돼지 이"}, {"돼지 2", "돼지 이"},
        {"2마리", "이 마리"},           {"A10B", "A 십 B"},
        {"언덕 돼지", "언덕 돼지"},     {"", ""},
    };
    for (const auto& [name, spoken] : cases)
        EXPECT_EQ(vek::spokenTextOf(name), spoken) << name;
}

TEST(SlotNameOfLabelTest, TakesTheSecondLine)
{
    EXPECT_EQ(vek::slotNameOfLabel("[1 Key]\n무막 옆 사갈\n"), "무막 옆 사갈");
    EXPECT_EQ(vek::slotNameOfLabel("[7 Key]\n혈돼"), "혈돼");
    EXPECT_EQ(vek::slotNameOfLabel("혈돼"), "혈돼");
}

} // namespace
