#include "core/party/PartyChannel.h"

#include <algorithm>
#include <utility>

namespace vek {

PartyChannel::PartyChannel(const PartyKey& key, std::string nickname, PartySigningKey signer)
    : m_sender(key, std::move(nickname), std::move(signer)), m_inbox(key, m_sender.id()),
      m_prefix(key.topicPrefix()), m_merges{
                                       std::make_shared<PartyMerge>(PartyBoard::Hyulpoong, m_sender.id()),
                                       std::make_shared<PartyMerge>(PartyBoard::Buyodo, m_sender.id())}
{
}

std::string PartyChannel::subscription() const
{
    return m_prefix + "/#";
}

PartyPublication PartyChannel::lastWill(std::int64_t nowMs)
{
    return leave(nowMs);
}

PartyPublication PartyChannel::leave(std::int64_t nowMs)
{
    PartyPublication leave;
    leave.topic = partyTopic(m_prefix, PartyMessageKind::Leave);
    leave.payload = m_sender.sealLeave(nowMs);
    leave.kind = PartyMessageKind::Leave;
    return leave;
}

void PartyChannel::connected(std::int64_t nowMs)
{
    m_connected = true;
    m_helloAsking = true;
    // Who is here is learnt again from the answers to the Hello.
    m_inbox.forgetPresence();
    for (int b = 0; b < kBoards; ++b)
        m_stateDueAt[b] = nowMs + kStateAfterJoinMs;
}

void PartyChannel::disconnected()
{
    m_connected = false;
}

PartyDelivery PartyChannel::receive(std::span<const std::uint8_t> payload, bool retained, std::int64_t nowMs)
{
    PartyDelivery delivery;
    PartyInboxResult result = m_inbox.receive(payload, retained, nowMs);
    if (result.answer != 0 && m_answers.size() < kMaxAnswersWaiting)
        m_answers.push_back(Answer{result.answer, result.answerWithChallenge});
    if (result.sendBoards) {
        // The other has the boards from no one else: both states go now, after the answer.
        for (auto& due : m_stateDueAt)
            due = nowMs;
    }
    if (result.verdict != PartyVerdict::Accepted)
        return delivery;
    if (result.presence != PartyInboxResult::Presence::None) {
        PartyEvent event;
        event.kind = result.presence == PartyInboxResult::Presence::Joined ? PartyEvent::Kind::Joined
                                                                           : PartyEvent::Kind::Left;
        event.atMs = nowMs;
        event.nickname = result.nickname;
        delivery.events.push_back(std::move(event));
    }
    delivery.reports = std::move(result.boards);
    return delivery;
}

bool PartyChannel::pendingWork() const
{
    if (m_helloAsking || !m_answers.empty())
        return true;
    return std::any_of(m_merges.begin(), m_merges.end(),
                       [](const auto& merge) { return merge && merge->hasUnsent(); });
}

PartyChannel::Tick PartyChannel::tick(std::int64_t nowMs)
{
    Tick tick;
    if (!m_connected)
        return tick;
    auto publish = [&](PartyMessageKind kind, PartyBoard board, std::vector<std::uint8_t> payload) {
        PartyPublication publication;
        publication.kind = kind;
        publication.board = board;
        publication.topic = partyTopic(m_prefix, kind, board);
        publication.payload = std::move(payload);
        tick.publications.push_back(std::move(publication));
        return &tick.publications.back();
    };

    if (m_helloAsking && m_budget.take(nowMs)) {
        m_helloAsking = false;
        publish(PartyMessageKind::Hello, PartyBoard::Hyulpoong,
                m_sender.sealHello(true, nowMs, m_inbox.issueChallenge(nowMs)))
            ->asksForReplies = true;
    }
    while (!m_helloAsking && !m_answers.empty() && m_budget.take(nowMs)) {
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        const std::uint64_t challenge = answer.withChallenge ? m_inbox.issueChallenge(nowMs) : 0;
        PartyPublication* hello = publish(PartyMessageKind::Hello, PartyBoard::Hyulpoong,
                                          m_sender.sealHello(false, nowMs, challenge, answer.challenge));
        hello->answers = answer.challenge;
        hello->answerWithChallenge = answer.withChallenge;
    }
    const bool hellosWaiting = m_helloAsking || !m_answers.empty();
    for (int b = 0; b < kBoards && !hellosWaiting; ++b) {
        PartyMerge* merge = m_merges[b].get();
        if (merge == nullptr || !merge->hasUnsent() || !m_budget.take(nowMs))
            continue;
        const std::vector<PartySlotReport> unsent = merge->takeUnsent();
        std::vector<std::uint8_t> payload =
            m_sender.sealReports(PartyMessageKind::Operation, boardAt(b), unsent, nowMs);
        if (payload.empty())
            continue;
        publish(PartyMessageKind::Operation, boardAt(b), std::move(payload))->slots = unsent;
        const std::int64_t stateAt = nowMs + kStateDelayMs;
        // A state due later (the wait after joining) stays due then; one due sooner moves to now + delay.
        m_stateDueAt[b] = std::max(m_stateDueAt[b].value_or(stateAt), stateAt);
    }
    for (int b = 0; b < kBoards && !hellosWaiting; ++b) {
        if (!m_stateDueAt[b] || *m_stateDueAt[b] > nowMs || !m_merges[b])
            continue;
        const std::vector<PartySlotReport> snapshot = m_merges[b]->snapshot();
        if (snapshot.empty()) {
            m_stateDueAt[b].reset();
            continue;
        }
        if (!m_budget.take(nowMs))
            continue;
        m_stateDueAt[b].reset();
        publish(PartyMessageKind::BoardState, boardAt(b),
                m_sender.sealReports(PartyMessageKind::BoardState, boardAt(b), snapshot, nowMs));
    }
    std::erase_if(tick.publications, [](const PartyPublication& p) { return p.payload.empty(); });
    return tick;
}

void PartyChannel::notPublished(const PartyPublication& publication, std::int64_t nowMs)
{
    switch (publication.kind) {
    case PartyMessageKind::Operation:
        if (const auto& merge = m_merges[indexOf(publication.board)])
            merge->markUnsent(publication.slots);
        break;
    case PartyMessageKind::BoardState:
        m_stateDueAt[indexOf(publication.board)] = nowMs;
        break;
    case PartyMessageKind::Hello:
        if (publication.asksForReplies)
            m_helloAsking = true;
        else if (m_answers.size() < kMaxAnswersWaiting)
            m_answers.push_front(Answer{publication.answers, publication.answerWithChallenge});
        break;
    case PartyMessageKind::Leave:
        break;
    }
}

std::optional<std::int64_t> PartyChannel::nextWakeAtMs(std::int64_t nowMs) const
{
    std::optional<std::int64_t> next;
    const auto sooner = [&](std::int64_t at) { next = std::min(next.value_or(at), at); };
    if (m_connected) {
        // A state still due now, or other work still waiting, was held back by the send budget: it goes
        // once a token is back.
        bool held = pendingWork();
        for (const auto& due : m_stateDueAt) {
            if (due && *due > nowMs)
                sooner(*due);
            else if (due)
                held = true;
        }
        if (held)
            sooner(nowMs + 1000 / kSendPerSecond);
    }
    return next;
}

} // namespace vek
