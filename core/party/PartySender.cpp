#include "core/party/PartySender.h"

#include "core/party/PartyCodec.h"

#include <algorithm>
#include <limits>

namespace vek {

namespace {

// a - b, brought into [low, high] without overflowing on the way.
std::int64_t clampedDifference(std::int64_t a, std::int64_t b, std::int64_t low, std::int64_t high)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return a > b ? high : low;
    return std::clamp(difference, low, high);
}

} // namespace

PartySender::PartySender(const PartyKey& key, std::string nickname)
    : PartySender(key, std::move(nickname), PartySigningKey::generate())
{
}

PartySender::PartySender(const PartyKey& key, std::string nickname, PartySigningKey signer)
    : m_key(key), m_signer(std::move(signer)),
      m_nickname(isValidPartyNickname(nickname) ? std::move(nickname) : std::string())
{
}

PartyMessage PartySender::header(PartyMessageKind kind, std::int64_t nowMs) const
{
    PartyMessage message;
    message.kind = kind;
    message.sender = m_signer.id();
    message.counter = m_counter + 1;
    message.sentAtMs = std::clamp(nowMs, kPartyMinClockMs, kPartyMaxClockMs);
    message.nickname = m_nickname;
    return message;
}

PartyMessage PartySender::reportsMessage(PartyMessageKind kind, PartyBoard board,
                                         std::span<const PartySlotReport> slots, std::int64_t nowMs) const
{
    PartyMessage message = header(kind, nowMs);
    message.board = board;
    const int slotCount = partySlotCount(board);
    const std::int32_t maxRemaining = partyMaxRemainingMs(board);
    for (const PartySlotReport& report : slots) {
        if (report.key < 1 || report.key > slotCount)
            continue;
        if (std::any_of(message.slots.begin(), message.slots.end(),
                        [&](const PartyWireSlot& s) { return s.key == report.key; }))
            continue;
        PartyWireSlot slot;
        slot.key = report.key;
        slot.running = report.state.running;
        slot.killed = report.state.killed;
        if (slot.running)
            slot.remainingMs = std::int32_t(
                clampedDifference(report.state.dueAtMs, nowMs, -kPartyMaxOverdueMs, maxRemaining));
        // Toward zero to a whole step: the board only ever makes multiples of 10.
        slot.correction = std::clamp(report.state.correction, -kPartyMaxCorrection, 0) / 10 * 10;
        slot.doneAgoMs = std::uint32_t(clampedDifference(nowMs, report.doneAtMs, 0, kPartyMaxDoneAgoMs));
        message.slots.push_back(slot);
    }
    std::sort(message.slots.begin(), message.slots.end(),
              [](const PartyWireSlot& a, const PartyWireSlot& b) { return a.key < b.key; });
    return message;
}

std::vector<std::uint8_t> PartySender::seal(const PartyMessage& message)
{
    if (m_counter == std::numeric_limits<std::uint32_t>::max())
        return {};
    auto sealed = sealPartyMessage(m_key, m_signer, message);
    if (!sealed)
        return {};
    ++m_counter;
    return std::move(*sealed);
}

std::vector<std::uint8_t> PartySender::sealReports(PartyMessageKind kind, PartyBoard board,
                                                   std::span<const PartySlotReport> slots, std::int64_t nowMs)
{
    if (kind != PartyMessageKind::Operation && kind != PartyMessageKind::BoardState)
        return {};
    const PartyMessage message = reportsMessage(kind, board, slots, nowMs);
    if (kind == PartyMessageKind::Operation && message.slots.empty())
        return {};
    return seal(message);
}

std::vector<std::uint8_t> PartySender::sealHello(bool asksForReplies, std::int64_t nowMs,
                                                 std::uint64_t challenge, std::uint64_t answers)
{
    PartyMessage message = header(PartyMessageKind::Hello, nowMs);
    message.asksForReplies = asksForReplies;
    message.challenge = challenge;
    message.answers = answers;
    return seal(message);
}

std::vector<std::uint8_t> PartySender::sealLeave(std::int64_t nowMs)
{
    return seal(header(PartyMessageKind::Leave, nowMs));
}

} // namespace vek
