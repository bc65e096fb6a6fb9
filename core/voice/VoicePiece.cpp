#include "core/voice/VoicePiece.h"

#include "core/boards/BoardCatalog.h"

#include <array>

namespace vek {

namespace {

// "초" is spoken as it stands; only the number is written out for the synthesiser.
constexpr std::string_view kSuffix = "십 초 전";

std::vector<VoicePiece> makePieces()
{
    std::vector<VoicePiece> pieces;
    const auto add = [&pieces](std::string name) {
        VoicePiece piece;
        piece.spoken = spokenTextOf(name);
        piece.fileName = name + ".wav";
        piece.name = std::move(name);
        pieces.push_back(std::move(piece));
    };
    for (const auto& board : builtinBoards().boards())
        for (const SlotDefinition& slot : board.definition->slots)
            add(slot.name);
    add(std::string(kSuffix));
    return pieces;
}

} // namespace

const std::vector<VoicePiece>& voicePieces()
{
    static const std::vector<VoicePiece> pieces = makePieces();
    return pieces;
}

int voiceSlotCount(VoiceBoard board)
{
    return int(builtinBoards().boards()[std::size_t(board)].definition->slots.size());
}

int voicePieceOf(VoiceBoard board, int index)
{
    if (index < 0 || index >= voiceSlotCount(board))
        return -1;
    // The pieces of the boards before this one come first.
    int first = 0;
    for (int before = 0; before < int(board); ++before)
        first += voiceSlotCount(VoiceBoard(before));
    return first + index;
}

std::string slotNameOfLabel(std::string_view label)
{
    const std::size_t first = label.find('\n');
    if (first == std::string_view::npos)
        return std::string(label);
    std::string_view name = label.substr(first + 1);
    const std::size_t end = name.find('\n');
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    return std::string(name);
}

std::string sinoKoreanNumber(unsigned value)
{
    static constexpr std::array<const char*, 10> kDigits = {"영", "일", "이", "삼", "사",
                                                            "오", "육", "칠", "팔", "구"};
    static constexpr std::array<const char*, 4> kPlaces = {"", "십", "백", "천"};
    if (value == 0)
        return kDigits[0];
    value %= 10000;
    std::string text;
    for (int place = 3; place >= 0; --place) {
        unsigned unit = 1;
        for (int i = 0; i < place; ++i)
            unit *= 10;
        const unsigned digit = value / unit % 10;
        if (digit == 0)
            continue;
        // 십, 백, 천 stand alone for a one: 10 is "십", not "일십".
        if (digit != 1 || place == 0)
            text += kDigits[digit];
        text += kPlaces[std::size_t(place)];
    }
    return text;
}

std::string spokenTextOf(std::string_view name)
{
    std::string text;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] < '0' || name[i] > '9') {
            text += name[i++];
            continue;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i, ++digits)
            value = digits < 4 ? value * 10 + unsigned(name[i] - '0') : value;
        if (!text.empty() && text.back() != ' ')
            text += ' ';
        text += sinoKoreanNumber(value);
        if (i < name.size() && name[i] != ' ')
            text += ' ';
    }
    return text;
}

} // namespace vek
