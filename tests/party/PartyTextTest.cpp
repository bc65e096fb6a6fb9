// The party's status line and its events, as the player reads them: what each state says, that the wire
// is said to be unencrypted with mqtt://, that another party's messages are noted, that the members are
// named; an event's time is the local time of when it was done.
#include "core/party/PartyEvent.h"
#include "core/party/PartyStatus.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <utility>

namespace vek {
namespace {

// Two pure text functions are checked against exact Korean strings. The status cases build a
// PartyStatus through small helpers, so each row states only what differs, and partyStatusText
// turns it into one line. The event cases go through partyEventText, which depends on the
// process's time zone; their fixture therefore sets the zone before each test and puts the old one
// back afterwards.
struct StatusCase
{
    const char* name;
    PartyStatus status;
    const char* text;
};

class PartyStatusTextTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(PartyStatusTextTest, SaysWhatIsGoingOnInOneLine)
{
    EXPECT_EQ(partyStatusText(GetParam().status), GetParam().text);
}

// Fills in the broker for every state, including those such as Off whose text must not mention it.
PartyStatus status(PartyStatus::State state, std::vector<std::string> members = {}, bool unencrypted = false)
{
    PartyStatus s;
    s.state = state;
    s.broker = "guild.example:8883";
    s.members = std::move(members);
    s.unencrypted = unencrypted;
    return s;
}

// Connected with these members, whose clocks are off by these (PartyMember::clockOffsetMs).
PartyStatus withClocks(std::vector<std::pair<std::string, std::int64_t>> offsets)
{
    // Starts with no members, as the loop adds each one together with its clock.
    PartyStatus s = status(PartyStatus::State::Connected);
    for (const auto& [nickname, offsetMs] : offsets) {
        s.members.push_back(nickname);
        // Every nickname becomes a member, but a clock entry is added only when partyClockOff
        // reports one. An offset of 29'999 ms gives none, so that member is listed without a
        // remark about the clock.
        if (const auto clock = partyClockOff(nickname, offsetMs))
            s.clocks.push_back(*clock);
    }
    return s;
}

// The attempt count shows in the text only after repeated failures: with 1 it is left out, with 4
// the line ends in "(4번째 실패)".
PartyStatus retrying(const char* problem, int seconds, int attempts)
{
    PartyStatus s = status(PartyStatus::State::Retrying);
    s.problem = problem;
    s.retryInSeconds = seconds;
    s.attempts = attempts;
    return s;
}

// Clock offsets are rounded to whole minutes: 30'000 ms behind reads as 1 minute, 90'000 ahead as
// 2, and 9 hours plus 40 ms as plain 9 hours. The sign picks fast or slow. Of six members four are
// named and the rest counted as "외 2명", and an empty nickname gets a placeholder in both the
// member list and the clock remark.
INSTANTIATE_TEST_SUITE_P(
    States, PartyStatusTextTest,
    ::testing::Values(
        StatusCase{"Off", status(PartyStatus::State::Off), "파티: 꺼짐"},
        StatusCase{"NeedsSettings", status(PartyStatus::State::NeedsSettings),
                   "파티: '파티...'에서 브로커, 파티 이름, 암호를 넣어 주세요"},
        StatusCase{"BadAddress", status(PartyStatus::State::BadAddress),
                   "파티: 브로커 주소가 잘못되었습니다 (예: mqtts://guild.example:8883)"},
        StatusCase{"NeedsPassphrase", status(PartyStatus::State::NeedsPassphrase),
                   "파티: 이 파티 이름의 암호를 '파티...'에서 넣어 주세요"},
        StatusCase{"DerivingKey", status(PartyStatus::State::DerivingKey),
                   "파티: 암호로 파티 키를 만드는 중..."},
        StatusCase{"Connecting", status(PartyStatus::State::Connecting),
                   "파티: guild.example:8883에 연결하는 중..."},
        StatusCase{"LookingUp", status(PartyStatus::State::LookingUp),
                   "파티: guild.example:8883의 주소를 찾는 중..."},
        StatusCase{
            "Alone", status(PartyStatus::State::Connected),
            "파티: guild.example:8883 연결됨 · 아직 아무도 없음 (모두 같은 파티 이름과 암호인지 확인하세요)"},
        StatusCase{"WithOthers", status(PartyStatus::State::Connected, {"영희", ""}),
                   "파티: guild.example:8883 연결됨 · 함께: 영희, 이름 없는 멤버"},
        StatusCase{"ManyOthers", status(PartyStatus::State::Connected, {"a", "b", "c", "d", "e", "f"}),
                   "파티: guild.example:8883 연결됨 · 함께: a, b, c, d 외 2명"},
        StatusCase{
            "Unencrypted", status(PartyStatus::State::Connected, {"영희"}, true),
            "파티: guild.example:8883 연결됨 · 함께: 영희 · 암호화 안 된 연결(mqtt://), 메시지는 봉인됨"},
        // A member's clock off by a minute or more is named, never blamed on the passphrase.
        StatusCase{"ClockNineHoursAhead", withClocks({{"철수", 9 * 3'600'000 + 40}}),
                   "파티: guild.example:8883 연결됨 · 함께: 철수 · 철수의 시계가 9시간 빠릅니다"},
        StatusCase{
            "ClocksOff", withClocks({{"철수", -(3'600'000 + 30 * 60'000)}, {"영희", 29'999}, {"", 90'000}}),
            "파티: guild.example:8883 연결됨 · 함께: 철수, 영희, 이름 없는 멤버 · 철수의 시계가 1시간 30분 "
            "느립니다 · 이름 없는 멤버의 시계가 2분 빠릅니다"},
        StatusCase{"ClockJustAMinuteBehind", withClocks({{"영희", -30'000}}),
                   "파티: guild.example:8883 연결됨 · 함께: 영희 · 영희의 시계가 1분 느립니다"},
        StatusCase{"FirstRetry", retrying("연결 거부", 1, 1),
                   "파티: guild.example:8883에 연결 못 함 (연결 거부) · 1초 뒤 다시 시도"},
        StatusCase{
            "LaterRetry", retrying("주소를 찾을 수 없음", 3, 4),
            "파티: guild.example:8883에 연결 못 함 (주소를 찾을 수 없음) · 3초 뒤 다시 시도 (4번째 실패)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The time zone belongs to the whole process, so a change left behind would reach tests that run
// later.
class PartyEventTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // The value is copied at once because setenv may invalidate the pointer getenv returned.
        // An empty optional means TZ was not set, which differs from being set to an empty string.
        m_tz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "Asia/Seoul", 1);
        ::tzset();
    }
    // Runs after a failed assertion too. An unset TZ is removed again, not set to empty, and tzset
    // makes the C library take up the restored zone.
    void TearDown() override
    {
        if (m_tz)
            ::setenv("TZ", m_tz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_tz;
};

TEST_F(PartyEventTextTest, SaysWhenWhoAndWhatInTheLocalTime)
{
    // 2026-01-01 13:01:13.900 UTC is 22:01:13 in Seoul.
    const std::int64_t at = 1'767'272'473'900;
    using Kind = PartyEvent::Kind;
    // The 900 ms are cut off, not rounded: 13.9 s shows as 13.
    EXPECT_EQ(partyEventText({Kind::Started, at, "철수", PartyBoard::Hyulpoong, 3}),
              "22:01:13 철수: 혈풍사막 3 시작");
    EXPECT_EQ(partyEventText({Kind::Killed, at, "철수", PartyBoard::Buyodo, 1}),
              "22:01:13 철수: 부유도 1 처치");
    EXPECT_EQ(partyEventText({Kind::Cleared, at, "", PartyBoard::Buyodo, 2}),
              "22:01:13 이름 없는 멤버: 부유도 2 지움");
    // The event carries only the board and the slot key, with no amount; the ten seconds come from
    // the text for this kind.
    EXPECT_EQ(partyEventText({Kind::Shifted, at, "영희", PartyBoard::Hyulpoong, 9}),
              "22:01:13 영희: 혈풍사막 9 - 10 초");
    // Joining and leaving concern no slot, so board and key are left at their defaults and do not
    // appear in the text.
    EXPECT_EQ(partyEventText({Kind::Joined, at, "영희"}), "22:01:13 영희 들어옴");
    EXPECT_EQ(partyEventText({Kind::Left, at, "영희"}), "22:01:13 영희 나감");
    // A name that must not be shown (a line break in it) never is.
    EXPECT_EQ(partyEventText({Kind::Left, at, "a\nb"}), "22:01:13 이름 없는 멤버 나감");
}

} // namespace
} // namespace vek
