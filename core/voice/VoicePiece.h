#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the spoken alarm says, piece by piece. No sound in here: the names, the words the synthesiser
// is given for them, and the file names of the player's own recordings.
namespace vek {

// The boards whose slots are announced, in the order of the built-in boards in the catalog.
enum class VoiceBoard
{
    Hyulpoong,
    Buyodo
};

// A set of one board's slots: bit i for the slot at index i (key i + 1). One announcement names the
// slots of one set, those that entered Ready in the same pass.
using VoiceSlotMask = std::uint32_t;
constexpr VoiceSlotMask voiceSlotBit(int index)
{
    return VoiceSlotMask(1) << index;
}

// Slots of one board, as one part of an announcement that may name both boards.
struct VoiceBoardSlots
{
    VoiceBoard board;
    VoiceSlotMask slots;

    bool operator==(const VoiceBoardSlots&) const = default;
};

// One piece of speech: a slot's name, or the words that end every announcement.
struct VoicePiece
{
    std::string name;     // as the board shows it: "중앙 돼지2"; the last piece is "십 초 전"
    std::string spoken;   // what the synthesiser reads: "중앙 돼지 이"
    std::string fileName; // the player's own recording that replaces it: "중앙 돼지2.wav"
};

// Every piece the voice keeps, in a fixed order: 혈풍사막's nine slots, 부유도's six, each in key
// order, then kSuffixPiece. The names are taken from the slot labels the boards show.
const std::vector<VoicePiece>& voicePieces();
constexpr int kVoicePieceCount = 16;
constexpr int kSuffixPiece = 15;

int voiceSlotCount(VoiceBoard board);
// The piece of the board's slot at `index` (key - 1); -1 for an index the board does not have.
int voicePieceOf(VoiceBoard board, int index);

// The name a slot label shows, its second line: "[1 Key]\n무막 옆 사갈\n" gives "무막 옆 사갈".
std::string slotNameOfLabel(std::string_view label);
// The text the synthesiser reads for a name: every number in it as Korean reads it aloud (the
// Sino-Korean numerals), set apart by blanks: "중앙 돼지2" gives "중앙 돼지 이".
std::string spokenTextOf(std::string_view name);
// 0 to 9999 as Korean reads a number aloud: 1 "일", 2 "이", 10 "십", 12 "십이", 305 "삼백오".
std::string sinoKoreanNumber(unsigned value);

} // namespace vek
