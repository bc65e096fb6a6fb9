#pragma once

#include "core/party/PartyKey.h"
#include "core/party/PartySigningKey.h"
#include "core/party/PartySlotReport.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vek {

// This member's side of the party: its signing key (whose public half is its sender id), its nickname and
// its message counter, and the signing and sealing of what it sends. Times go in on this member's clock
// (PartyClock) and go out relative to the send instant `nowMs`, so a receiver never needs our wall clock to
// be right: seal a message just before handing it to the broker, not when the operation was done, and an
// operation held back while the broker was away keeps its time.
//
// Values are brought into the ranges receivers accept (PartyCodec.h) rather than refused: a slot
// overdue by more than a day is sent as a day overdue, an operation more than a day old as a day old;
// keys out of the board's range are left out, as are repeats of a key (the first is kept).
//
// One sender per join (a new signing key and so a new id, counter from 1); PartyInbox is told its id so that
// our own messages, which the broker sends back, are passed over. Not thread-safe: the party thread only.
class PartySender
{
public:
    // An invalid nickname (isValidPartyNickname) goes out as an empty one. The first makes a new
    // signing key; the second takes one (tests name their members by seed).
    PartySender(const PartyKey& key, std::string nickname);
    PartySender(const PartyKey& key, std::string nickname, PartySigningKey signer);

    const PartySenderId& id() const { return m_signer.id(); }
    const std::string& nickname() const { return m_nickname; }
    // The counter the next message will carry.
    std::uint32_t nextCounter() const { return m_counter + 1; }

    // An Operation or a BoardState message of `board` (another kind gives an empty payload). An
    // Operation with no slot left is empty too: there is nothing to send.
    std::vector<std::uint8_t> sealReports(PartyMessageKind kind, PartyBoard board,
                                          std::span<const PartySlotReport> slots, std::int64_t nowMs);
    // `challenge`, `answers`: PartyMessage's (PartyInbox::issueChallenge() draws a challenge).
    std::vector<std::uint8_t> sealHello(bool asksForReplies, std::int64_t nowMs, std::uint64_t challenge = 0,
                                        std::uint64_t answers = 0);
    // Also the last-will message, sealed when connecting: receivers take a Leave whatever its age.
    std::vector<std::uint8_t> sealLeave(std::int64_t nowMs);

    // The message sealReports() would seal, unsealed: for tests and tools.
    PartyMessage reportsMessage(PartyMessageKind kind, PartyBoard board,
                                std::span<const PartySlotReport> slots, std::int64_t nowMs) const;

private:
    PartyMessage header(PartyMessageKind kind, std::int64_t nowMs) const;
    std::vector<std::uint8_t> seal(const PartyMessage& message);

    PartyKey m_key;
    PartySigningKey m_signer;
    std::string m_nickname;
    std::uint32_t m_counter = 0;
};

} // namespace vek
