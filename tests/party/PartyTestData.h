#pragma once

// Keys, ids and messages the party tests share.
#include "core/party/PartyKey.h"
#include "core/party/PartyMessage.h"
#include "core/party/PartySigningKey.h"

#include <array>
#include <cstdint>
#include <sodium.h>
#include <vector>

namespace vek::test {

// A key made from fixed bytes: no Argon2id run per test.
inline PartyKey partyKey(std::uint8_t fill = 0x5A)
{
    std::array<std::uint8_t, PartyKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(fill + i);
    return *PartyKey::fromBytes(bytes);
}

// Member `n`'s signing key, the same in every test, and its id (`group` for tests of many members).
inline PartySigningKey signer(std::uint8_t n, std::uint8_t group = 0)
{
    std::array<std::uint8_t, PartySigningKey::kSeedBytes> seed{};
    seed.fill(0x5E);
    seed[seed.size() - 2] = group;
    seed.back() = n;
    return PartySigningKey::fromSeed(seed);
}

// The `i`th of many members' signing keys, none of them any signer(n)'s: for floods of fresh ids.
inline PartySigningKey crowdSigner(std::uint32_t i)
{
    std::array<std::uint8_t, PartySigningKey::kSeedBytes> seed{};
    seed.fill(0xC0);
    for (std::size_t b = 0; b < 4; ++b)
        seed[seed.size() - 1 - b] = std::uint8_t(i >> (8 * b));
    return PartySigningKey::fromSeed(seed);
}

inline PartySenderId senderId(std::uint8_t n)
{
    return signer(n).id();
}

// Seals any bytes as the documented seal does (PartyCodec.h): what a member holding the party key can
// send, whatever it signed.
inline std::vector<std::uint8_t> sealRaw(const PartyKey& key, const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> sealed(1 + 24 + plain.size() + 16);
    sealed[0] = 1;
    randombytes_buf(sealed.data() + 1, 24);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + 25, &size, plain.data(), plain.size(),
                                               sealed.data(), 1, nullptr, sealed.data() + 1,
                                               key.sealKey().data());
    return sealed;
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
