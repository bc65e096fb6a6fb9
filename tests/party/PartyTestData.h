#pragma once

// Keys, ids and messages the party tests share.
#include "core/party/PartyKey.h"
#include "core/party/PartyMessage.h"

#include <array>
#include <cstdint>

namespace vek::test {

// A key made from fixed bytes: no Argon2id run per test.
inline PartyKey partyKey(std::uint8_t fill = 0x5A)
{
    std::array<std::uint8_t, PartyKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(fill + i);
    return *PartyKey::fromBytes(bytes);
}

inline PartySenderId senderId(std::uint8_t last)
{
    return PartySenderId{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, last};
}

// 2026-01-01 00:00 UTC: a plausible clock reading.
constexpr std::int64_t kSomeMomentMs = 1'767'225'600'000;

inline PartyMessage operationMessage()
{
    PartyMessage m;
    m.kind = PartyMessageKind::Operation;
    m.sender = senderId(1);
    m.counter = 7;
    m.sentAtMs = kSomeMomentMs;
    m.nickname = "철수";
    m.board = PartyBoard::Hyulpoong;
    m.slots = {{3, true, false, 419'000, 0, 0}};
    return m;
}

} // namespace vek::test
