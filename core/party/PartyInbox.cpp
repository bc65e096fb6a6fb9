#include "core/party/PartyInbox.h"

#include <algorithm>
#include <iterator>
#include <sodium.h>
#include <utility>

namespace vek {

namespace {

// Our clock as the inbox reckons with it: bounded so that no difference of two times can overflow.
constexpr std::int64_t kClockLimitMs = std::int64_t(1) << 50;

} // namespace

const char* partyVerdictName(PartyVerdict verdict)
{
    static constexpr const char* kNames[] = {
        "Accepted",  "Undecodable", "AnotherParty",       "OwnEcho",       "Replayed",   "RateLimited",
        "PartyFull", "TooOld",      "UnexpectedRetained", "UnknownSender", "Challenged",
    };
    static_assert(std::size(kNames) == kPartyVerdictCount, "a name for every verdict");
    const auto index = std::size_t(verdict);
    return index < std::size(kNames) ? kNames[index] : "Unknown";
}

PartyInbox::PartyInbox(const PartyKey& key, const PartySenderId& self) : m_key(key), m_self(self) {}

PartyInboxResult PartyInbox::finish(PartyInboxResult result, PartyVerdict verdict)
{
    result.verdict = verdict;
    if (verdict != PartyVerdict::Accepted)
        result.boards.clear();
    ++m_counts[std::size_t(verdict)];
    return result;
}

std::uint64_t PartyInbox::issueChallenge(std::int64_t nowMs)
{
    std::uint64_t value = 0;
    while (value == 0)
        randombytes_buf(&value, sizeof value);
    m_challenges[m_nextChallenge] = Challenge{value, nowMs};
    m_nextChallenge = (m_nextChallenge + 1) % m_challenges.size();
    return value;
}

bool PartyInbox::isOurChallenge(std::uint64_t challenge, std::int64_t nowMs) const
{
    return challenge != 0 && std::any_of(m_challenges.begin(), m_challenges.end(), [&](const Challenge& c) {
               return c.value == challenge && nowMs - c.issuedAtMs <= kChallengeLifetimeMs;
           });
}

PartyInbox::Sender* PartyInbox::newcomer(const PartySenderId& id, std::int64_t nowMs)
{
    if (m_senders.size() >= kMaxMembers) {
        // Only one that is not here makes room: the one heard from longest ago.
        auto oldest = m_senders.end();
        for (auto it = m_senders.begin(); it != m_senders.end(); ++it) {
            if (!it->second.present &&
                (oldest == m_senders.end() || it->second.lastHeardAtMs < oldest->second.lastHeardAtMs))
                oldest = it;
        }
        if (oldest == m_senders.end())
            return nullptr;
        if (!m_newMembers.take(nowMs))
            return nullptr;
        m_senders.erase(oldest);
    } else if (!m_newMembers.take(nowMs)) {
        return nullptr;
    }
    Sender& made = m_senders[id];
    made.joinedAtMs = nowMs;
    made.lastHeardAtMs = nowMs;
    return &made;
}

PartyBoardReports PartyInbox::onOurClock(const PartyMessage& message, std::int64_t sendInstantMs)
{
    PartyBoardReports reports;
    reports.board = message.board;
    reports.sender = message.sender;
    reports.counter = message.counter;
    reports.nickname = message.nickname;
    for (const PartyWireSlot& slot : message.slots) {
        PartySlotReport report;
        report.key = slot.key;
        report.state.running = slot.running;
        report.state.dueAtMs = slot.running ? sendInstantMs + slot.remainingMs : 0;
        report.state.killed = slot.killed;
        report.state.correction = slot.correction;
        report.doneAtMs = sendInstantMs - std::int64_t(slot.doneAgoMs);
        reports.slots.push_back(report);
    }
    return reports;
}

PartyInboxResult PartyInbox::receive(std::span<const std::uint8_t> payload, bool retained,
                                     std::int64_t receivedAtMs)
{
    const std::int64_t now = std::clamp(receivedAtMs, -kClockLimitMs, kClockLimitMs);
    PartyInboxResult result;

    PartyDecoded decoded = openPartyMessage(m_key, payload);
    if (!decoded.ok()) {
        result.decodeError = decoded.error;
        return finish(std::move(result), decoded.error == PartyDecodeError::AnotherParty
                                             ? PartyVerdict::AnotherParty
                                             : PartyVerdict::Undecodable);
    }
    const PartyMessage& m = decoded.message;
    result.kind = m.kind;
    result.sender = m.sender;
    result.nickname = m.nickname;

    if (m.sender == m_self)
        return finish(std::move(result), PartyVerdict::OwnEcho);
    if (retained)
        return finish(std::move(result), PartyVerdict::UnexpectedRetained);

    const auto found = m_senders.find(m.sender);
    Sender* sender = found == m_senders.end() ? nullptr : &found->second;
    if (m.kind == PartyMessageKind::Leave) {
        // No age check: a last will is sealed when its sender connects and sent whenever the connection
        // breaks. A Leave only ever takes a member off the list, until it speaks again.
        if (sender == nullptr || !sender->present)
            return finish(std::move(result), PartyVerdict::UnknownSender);
        if (!sender->replays.take(m.counter))
            return finish(std::move(result), PartyVerdict::Replayed);
        if (!sender->rate.take(now))
            return finish(std::move(result), PartyVerdict::RateLimited);
        sender->present = false;
        result.presence = PartyInboxResult::Presence::Left;
        return finish(std::move(result), PartyVerdict::Accepted);
    }

    const bool hello = m.kind == PartyMessageKind::Hello;
    // A Hello that answers a challenge of ours was sealed after we drew it.
    const bool answersUs = hello && isOurChallenge(m.answers, now);
    if (sender == nullptr && !answersUs) {
        if (!hello || !m.asksForReplies || m.challenge == 0)
            return finish(std::move(result), PartyVerdict::UnknownSender);
        // Perhaps a joiner, perhaps a recording: its answer to our challenge will tell.
        if (!m_strangers.take(now))
            return finish(std::move(result), PartyVerdict::RateLimited);
        result.answer = m.challenge;
        result.answerWithChallenge = true;
        result.sendBoards = true;
        return finish(std::move(result), PartyVerdict::Challenged);
    }
    if (sender != nullptr && (m.counter < sender->helloCounter || !sender->replays.take(m.counter)))
        return finish(std::move(result), PartyVerdict::Replayed);
    // The sender's clock less ours, as this message shows it: the true offset less its delay.
    const std::int64_t sample = m.sentAtMs - now;
    if (sender != nullptr && *sender->clock.offsetMs() - sample > kMaxLiveDelayMs)
        return finish(std::move(result), PartyVerdict::TooOld);
    if (sender != nullptr && !sender->rate.take(now))
        return finish(std::move(result), PartyVerdict::RateLimited);
    if (!hello) {
        const bool settled = now - sender->joinedAtMs >= kNewcomerMs;
        if (!m_partyRate.take(now, settled ? 0 : kPartyBurst / 2))
            return finish(std::move(result), PartyVerdict::RateLimited);
    }
    if (sender == nullptr) {
        sender = newcomer(m.sender, now);
        if (sender == nullptr)
            return finish(std::move(result), PartyVerdict::PartyFull);
        sender->helloCounter = m.counter;
        sender->replays.take(m.counter);
        sender->rate.take(now);
    }

    // Placed by what the sender's earlier messages showed of its clock: a message late on the way is
    // then placed at the moment it was sent, not at its arrival.
    const std::optional<std::int64_t> offset = sender->clock.offsetMs();
    sender->clock.addSample(m.sentAtMs, now);
    sender->nickname = m.nickname;
    sender->lastHeardAtMs = now;
    if (!sender->present) {
        sender->present = true;
        if (!std::exchange(sender->wasPresent, false))
            result.presence = PartyInboxResult::Presence::Joined;
    }
    if (hello && m.asksForReplies && m.challenge != 0) {
        result.answer = m.challenge;
        result.answerWithChallenge = true;
        result.sendBoards = true;
    } else if (answersUs && m.challenge != 0) {
        // It answered our Hello that asked: we have just joined, and it has not had our boards.
        result.answer = m.challenge;
        result.sendBoards = true;
    }
    if (!hello)
        result.boards.push_back(onOurClock(m, std::min(m.sentAtMs - *offset, now)));
    return finish(std::move(result), PartyVerdict::Accepted);
}

void PartyInbox::forgetPresence()
{
    for (auto& [id, sender] : m_senders) {
        sender.wasPresent = sender.present;
        sender.present = false;
    }
}

std::vector<PartyMember> PartyInbox::members() const
{
    std::vector<PartyMember> here;
    for (const auto& [id, sender] : m_senders) {
        if (sender.present)
            here.push_back(PartyMember{id, sender.nickname, sender.lastHeardAtMs, sender.clock.offsetMs()});
    }
    return here;
}

} // namespace vek
