#pragma once

#include "core/party/PartyMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vek {

// An Ed25519 signature (crypto_sign_detached).
using PartySignature = std::array<std::uint8_t, 64>;

// This member's own signing key: the secret half signs every message it sends, the public half is its
// sender id (PartySenderId). Every member shares the party key, which only seals; the signature inside
// the seal is what keeps one member from speaking in another's name (a Hello with a counter far ahead,
// a forged operation).
//
// A fresh pair is made for every join and held in memory only: a join starts a new id with its counter
// at 1, so nothing about a key outlives it, and no file of ours ever holds a secret that could let
// someone else speak as this member. The secret half is wiped when the key goes.
//
// Thread-safe as a value: every call is const once made.
class PartySigningKey
{
public:
    static constexpr std::size_t kSeedBytes = 32;

    // A new pair from the system's random source.
    static PartySigningKey generate();
    // The one pair a seed gives: for tests and tools, which need members they can name again.
    static PartySigningKey fromSeed(const std::array<std::uint8_t, kSeedBytes>& seed);

    PartySigningKey(const PartySigningKey&) = default;
    PartySigningKey& operator=(const PartySigningKey&) = default;
    ~PartySigningKey();

    const PartySenderId& id() const { return m_id; }
    PartySignature sign(std::span<const std::uint8_t> bytes) const;

private:
    PartySigningKey() = default;

    std::array<std::uint8_t, 64> m_secret{};
    PartySenderId m_id{};
};

// Whether `signature` is the signature of `bytes` by the member whose id is `id`. False for an id that
// is no usable public key (all zero, of small order, not on the curve) and for a signature that is not
// in its one canonical form, so a message signed once cannot be made into another that also verifies.
bool verifyPartySignature(const PartySenderId& id, std::span<const std::uint8_t> bytes,
                          const PartySignature& signature);

} // namespace vek
