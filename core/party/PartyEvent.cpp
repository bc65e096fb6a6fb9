#include "core/party/PartyEvent.h"

#include <cstdio>
#include <ctime>

namespace vek {

namespace {

const char* boardName(PartyBoard board)
{
    return board == PartyBoard::Buyodo ? "부유도" : "혈풍사막";
}

const char* verb(PartyEvent::Kind kind)
{
    switch (kind) {
    case PartyEvent::Kind::Joined:
        return "들어옴";
    case PartyEvent::Kind::Left:
        return "나감";
    case PartyEvent::Kind::Started:
        return "시작";
    case PartyEvent::Kind::Shifted:
        return "- 10 초";
    case PartyEvent::Kind::Cleared:
        return "지움";
    case PartyEvent::Kind::Killed:
        break;
    }
    return "처치";
}

} // namespace

std::string partyEventText(const PartyEvent& event)
{
    char stamp[16] = "--:--:--";
    const std::time_t seconds = std::time_t(event.atMs >= 0 ? event.atMs / 1000 : (event.atMs - 999) / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) != nullptr)
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    const std::string who = isValidPartyNickname(event.nickname) && !event.nickname.empty()
                                ? event.nickname
                                : std::string("이름 없는 멤버");
    std::string line = std::string(stamp) + ' ' + who;
    if (event.kind == PartyEvent::Kind::Joined || event.kind == PartyEvent::Kind::Left)
        return line + ' ' + verb(event.kind);
    return line + ": " + boardName(event.board) + ' ' + std::to_string(event.key) + ' ' + verb(event.kind);
}

} // namespace vek
