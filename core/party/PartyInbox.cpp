#include "core/party/PartyInbox.h"

#include <algorithm>
#include <utility>

namespace vek {

namespace {

// Our clock as the inbox reckons with it: bounded so that no difference of two times can overflow.
constexpr std::int64_t kClockLimitMs = std::int64_t(1) << 50;

// Whether a retained state sent at `sentMs` (on our clock) was young enough to act on when it came.
bool youngEnough(std::int64_t sentMs, std::int64_t receivedAtMs)
{
    return receivedAtMs - sentMs <= PartyInbox::kMaxRetainedAgeMs;
}

} // namespace

const char* partyVerdictName(PartyVerdict verdict)
{
    static constexpr std::array<const char*, kPartyVerdictCount> kNames = {
        "Accepted",    "Pending",         "Undecodable", "AnotherParty",       "OwnEcho",       "Replayed",
        "RateLimited", "ClockOutOfRange", "TooOld",      "UnexpectedRetained", "UnknownSender",
    };
    const auto index = std::size_t(verdict);
    return index < kNames.size() ? kNames[index] : "Unknown";
}

PartyInbox::PartyInbox(const PartyKey& key, const PartySenderId& self) : m_key(key), m_self(self) {}

PartyInboxResult PartyInbox::finish(PartyInboxResult result)
{
    ++m_counts[std::size_t(result.verdict)];
    return result;
}

PartyInbox::Sender& PartyInbox::senderRecord(const PartySenderId& id, std::int64_t nowMs)
{
    auto found = m_senders.find(id);
    if (found != m_senders.end())
        return found->second;
    if (m_senders.size() >= kMaxSenders) {
        const auto oldest =
            std::min_element(m_senders.begin(), m_senders.end(), [](const auto& a, const auto& b) {
                return a.second.lastHeardAtMs < b.second.lastHeardAtMs;
            });
        m_senders.erase(oldest);
    }
    Sender& made = m_senders[id];
    made.lastHeardAtMs = nowMs;
    return made;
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
        result.verdict = decoded.error == PartyDecodeError::AnotherParty ? PartyVerdict::AnotherParty
                                                                         : PartyVerdict::Undecodable;
        return finish(std::move(result));
    }
    const PartyMessage& m = decoded.message;
    result.kind = m.kind;
    result.sender = m.sender;
    result.nickname = m.nickname;

    if (m.sender == m_self) {
        result.verdict = PartyVerdict::OwnEcho;
        return finish(std::move(result));
    }
    if (retained && m.kind != PartyMessageKind::BoardState) {
        result.verdict = PartyVerdict::UnexpectedRetained;
        return finish(std::move(result));
    }

    if (m.kind == PartyMessageKind::Leave) {
        // No replay or age check: a last will is sealed when its sender connects and sent whenever the
        // connection breaks. A Leave only ever removes a member from the list, until it speaks again.
        const auto found = m_senders.find(m.sender);
        if (found == m_senders.end() || !found->second.present) {
            result.verdict = PartyVerdict::UnknownSender;
        } else if (!found->second.rate.take(now)) {
            result.verdict = PartyVerdict::RateLimited;
        } else {
            found->second.present = false;
            result.presence = PartyInboxResult::Presence::Left;
            result.verdict = PartyVerdict::Accepted;
        }
        return finish(std::move(result));
    }

    Sender& sender = senderRecord(m.sender, now);
    if (!sender.replays.take(m.counter)) {
        result.verdict = PartyVerdict::Replayed;
        return finish(std::move(result));
    }
    if (!sender.rate.take(now)) {
        result.verdict = PartyVerdict::RateLimited;
        return finish(std::move(result));
    }

    // The sender's clock less ours, as this message shows it: the true offset less its delay.
    const std::int64_t sample = m.sentAtMs - now;
    if (retained) {
        if (sample > kMaxClockSkewMs || sample < -(kMaxClockSkewMs + kMaxRetainedAgeMs)) {
            result.verdict = PartyVerdict::ClockOutOfRange;
            return finish(std::move(result));
        }
        const auto offset = sender.clock.offsetMs();
        if (!offset) {
            std::erase_if(m_held, [&](const Held& held) { return held.message.board == m.board; });
            m_held.push_back(Held{m, now});
            result.verdict = PartyVerdict::Pending;
            return finish(std::move(result));
        }
        const std::int64_t sent = std::min(m.sentAtMs - *offset, now);
        if (!youngEnough(sent, now)) {
            result.verdict = PartyVerdict::TooOld;
            return finish(std::move(result));
        }
        result.boards.push_back(onOurClock(m, sent));
        result.verdict = PartyVerdict::Accepted;
        return finish(std::move(result));
    }

    if (sample > kMaxClockSkewMs || sample < -kMaxClockSkewMs) {
        result.verdict = PartyVerdict::ClockOutOfRange;
        return finish(std::move(result));
    }
    if (const auto offset = sender.clock.offsetMs(); offset && *offset - sample > kMaxLiveDelayMs) {
        result.verdict = PartyVerdict::TooOld;
        return finish(std::move(result));
    }
    sender.clock.addSample(m.sentAtMs, now);
    const std::int64_t offset = *sender.clock.offsetMs();
    sender.nickname = m.nickname;
    sender.lastHeardAtMs = now;
    if (!sender.present) {
        sender.present = true;
        if (!std::exchange(sender.wasPresent, false))
            result.presence = PartyInboxResult::Presence::Joined;
    }
    if (m.kind == PartyMessageKind::Hello)
        result.replyHello = m.asksForReplies;
    else
        result.boards.push_back(onOurClock(m, std::min(m.sentAtMs - offset, now)));

    // Retained states of this sender that waited for its clock.
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (held->message.sender != m.sender) {
            ++held;
            continue;
        }
        const std::int64_t sent = std::min(held->message.sentAtMs - offset, held->receivedAtMs);
        if (youngEnough(sent, held->receivedAtMs))
            result.boards.push_back(onOurClock(held->message, sent));
        held = m_held.erase(held);
    }
    result.verdict = PartyVerdict::Accepted;
    return finish(std::move(result));
}

std::vector<PartyBoardReports> PartyInbox::releaseOverdue(std::int64_t nowMs)
{
    const std::int64_t now = std::clamp(nowMs, -kClockLimitMs, kClockLimitMs);
    std::vector<PartyBoardReports> released;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (now - held->receivedAtMs < kPendingWaitMs) {
            ++held;
            continue;
        }
        // Nobody can say how far its sender's clock was off: take it as right, for its age too.
        const std::int64_t sent = std::min(held->message.sentAtMs, held->receivedAtMs);
        if (youngEnough(sent, held->receivedAtMs))
            released.push_back(onOurClock(held->message, sent));
        held = m_held.erase(held);
    }
    return released;
}

std::optional<std::int64_t> PartyInbox::nextReleaseAtMs() const
{
    std::optional<std::int64_t> next;
    for (const Held& held : m_held)
        next =
            std::min(next.value_or(held.receivedAtMs + kPendingWaitMs), held.receivedAtMs + kPendingWaitMs);
    return next;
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
