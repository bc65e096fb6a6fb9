#include "core/voice/VoicePhrase.h"

namespace vek {

std::vector<int> voiceSlotIndexes(VoiceBoard board, VoiceSlotMask slots)
{
    std::vector<int> indexes;
    for (int i = 0; i < voiceSlotCount(board); ++i)
        if (slots & voiceSlotBit(i))
            indexes.push_back(i);
    return indexes;
}

namespace {

std::string joined(VoiceBoard board, VoiceSlotMask slots, bool spoken)
{
    const std::vector<VoicePiece>& pieces = voicePieces();
    std::string text;
    for (int index : voiceSlotIndexes(board, slots)) {
        const VoicePiece& piece = pieces[std::size_t(voicePieceOf(board, index))];
        if (!text.empty())
            text += ", ";
        text += spoken ? piece.spoken : piece.name;
    }
    if (text.empty())
        return text;
    const VoicePiece& suffix = pieces[kSuffixPiece];
    text += spoken ? ", " + suffix.spoken : " " + suffix.name;
    return text;
}

} // namespace

std::string voicePhrase(VoiceBoard board, VoiceSlotMask slots)
{
    return joined(board, slots, false);
}

std::string spokenVoicePhrase(VoiceBoard board, VoiceSlotMask slots)
{
    return joined(board, slots, true);
}

} // namespace vek
