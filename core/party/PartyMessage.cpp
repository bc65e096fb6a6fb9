#include "core/party/PartyMessage.h"

#include "core/boards/BoardCatalog.h"

#include <algorithm>

namespace vek {

bool isPartyBoard(std::uint8_t value)
{
    return value == std::uint8_t(PartyBoard::Hyulpoong) || value == std::uint8_t(PartyBoard::Buyodo);
}

const BoardDefinition& partyBoardDefinition(PartyBoard board)
{
    // The wire's two board bytes are the two built-in boards, in tab order.
    return *builtinBoards().boards()[board == PartyBoard::Hyulpoong ? 0 : 1].definition;
}

int partySlotCount(PartyBoard board)
{
    return int(partyBoardDefinition(board).slots.size());
}

std::int32_t partyLongestRespawnSeconds(PartyBoard board)
{
    return partyBoardDefinition(board).longestRespawn();
}

std::int32_t partyMaxRemainingMs(PartyBoard board)
{
    return partyLongestRespawnSeconds(board) * 1000 + kPartyRemainingMarginMs;
}

namespace {

// Code points a status line must not be handed: they reorder, break or hide the text around them.
bool isRefusedCodePoint(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

bool isValidPartyNickname(std::string_view nickname)
{
    if (nickname.size() > kPartyMaxNicknameBytes)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(nickname.data());
    const auto* const end = p + nickname.size();
    while (p < end) {
        const unsigned char lead = *p++;
        char32_t c = 0;
        int more = 0;
        char32_t least = 0; // the smallest code point this length may encode: anything less is overlong
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            more = 1;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            more = 2;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            more = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const unsigned char next = *p++;
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || isRefusedCodePoint(c))
            return false;
    }
    return true;
}

std::string partyTopic(std::string_view prefix, PartyMessageKind kind, PartyBoard board)
{
    std::string topic(prefix);
    switch (kind) {
    case PartyMessageKind::Operation:
        topic += "/op";
        break;
    case PartyMessageKind::BoardState:
        topic += board == PartyBoard::Hyulpoong ? "/state/1" : "/state/2";
        break;
    case PartyMessageKind::Hello:
    case PartyMessageKind::Leave:
        topic += "/presence";
        break;
    }
    return topic;
}

} // namespace vek
