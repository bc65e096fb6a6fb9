#include "core/party/PartyStatus.h"

#include <algorithm>

namespace vek {

namespace {

constexpr std::size_t kMembersNamed = 4;

std::string memberName(const std::string& nickname)
{
    return nickname.empty() ? "이름 없는 멤버" : nickname;
}

std::string membersText(const std::vector<std::string>& members)
{
    if (members.empty())
        return "아직 아무도 없음 (모두 같은 파티 이름과 암호인지 확인하세요)";
    std::string text = "함께: ";
    for (std::size_t i = 0; i < members.size() && i < kMembersNamed; ++i) {
        if (i > 0)
            text += ", ";
        text += memberName(members[i]);
    }
    if (members.size() > kMembersNamed)
        text += " 외 " + std::to_string(members.size() - kMembersNamed) + "명";
    return text;
}

// " · 철수의 시계가 9시간 빠릅니다" for each clock off.
std::string clocksText(const std::vector<PartyStatus::Clock>& clocks)
{
    std::string text;
    for (std::size_t i = 0; i < clocks.size() && i < kMembersNamed; ++i) {
        const PartyStatus::Clock& clock = clocks[i];
        const int minutes = clock.aheadMinutes < 0 ? -clock.aheadMinutes : clock.aheadMinutes;
        std::string amount;
        if (minutes >= 60)
            amount = std::to_string(minutes / 60) + "시간";
        if (minutes % 60 != 0)
            amount += (amount.empty() ? "" : " ") + std::to_string(minutes % 60) + "분";
        text += " · " + memberName(clock.nickname) + "의 시계가 " + amount +
                (clock.aheadMinutes > 0 ? " 빠릅니다" : " 느립니다");
    }
    return text;
}

} // namespace

std::optional<PartyStatus::Clock> partyClockOff(const std::string& nickname, std::int64_t offsetMs)
{
    constexpr std::int64_t kMinuteMs = 60'000;
    const std::int64_t minutes = (offsetMs + (offsetMs < 0 ? -kMinuteMs / 2 : kMinuteMs / 2)) / kMinuteMs;
    if (minutes == 0)
        return std::nullopt;
    return PartyStatus::Clock{nickname,
                              int(std::clamp<std::int64_t>(minutes, -1'000'000'000, 1'000'000'000))};
}

std::string partyStatusText(const PartyStatus& status)
{
    std::string text = "파티: ";
    switch (status.state) {
    case PartyStatus::State::Off:
        return text + "꺼짐";
    case PartyStatus::State::NeedsSettings:
        return text + "'파티...'에서 브로커, 파티 이름, 암호를 넣어 주세요";
    case PartyStatus::State::BadAddress:
        return text + "브로커 주소가 잘못되었습니다 (예: mqtts://guild.example:8883)";
    case PartyStatus::State::NeedsPassphrase:
        return text + "이 파티 이름의 암호를 '파티...'에서 넣어 주세요";
    case PartyStatus::State::DerivingKey:
        return text + "암호로 파티 키를 만드는 중...";
    case PartyStatus::State::Connecting:
        text += status.broker + "에 연결하는 중...";
        break;
    case PartyStatus::State::LookingUp:
        text += status.broker + "의 주소를 찾는 중...";
        break;
    case PartyStatus::State::Connected:
        text += status.broker + " 연결됨 · " + membersText(status.members) + clocksText(status.clocks);
        break;
    case PartyStatus::State::Retrying:
        text += status.broker + "에 연결 못 함";
        if (!status.problem.empty())
            text += " (" + status.problem + ")";
        text += " · " + std::to_string(status.retryInSeconds) + "초 뒤 다시 시도";
        if (status.attempts > 1)
            text += " (" + std::to_string(status.attempts) + "번째 실패)";
        break;
    }
    if (status.unencrypted)
        text += " · 암호화 안 된 연결(mqtt://), 메시지는 봉인됨";
    return text;
}

} // namespace vek
