#include "core/party/PartySigningKey.h"

#include "core/party/PartyKey.h"

#include <sodium.h>

namespace vek {

static_assert(sizeof(PartySenderId) == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(PartySignature) == crypto_sign_BYTES);
static_assert(PartySigningKey::kSeedBytes == crypto_sign_SEEDBYTES);

PartySigningKey PartySigningKey::generate()
{
    PartySigningKey key;
    if (initPartyCrypto())
        crypto_sign_keypair(key.m_id.data(), key.m_secret.data());
    return key;
}

PartySigningKey PartySigningKey::fromSeed(const std::array<std::uint8_t, kSeedBytes>& seed)
{
    PartySigningKey key;
    if (initPartyCrypto())
        crypto_sign_seed_keypair(key.m_id.data(), key.m_secret.data(), seed.data());
    return key;
}

PartySigningKey::~PartySigningKey()
{
    sodium_memzero(m_secret.data(), m_secret.size());
}

PartySignature PartySigningKey::sign(std::span<const std::uint8_t> bytes) const
{
    PartySignature signature{};
    if (initPartyCrypto())
        crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), m_secret.data());
    return signature;
}

bool verifyPartySignature(const PartySenderId& id, std::span<const std::uint8_t> bytes,
                          const PartySignature& signature)
{
    return initPartyCrypto() &&
           crypto_sign_verify_detached(signature.data(), bytes.data(), bytes.size(), id.data()) == 0;
}

} // namespace vek
