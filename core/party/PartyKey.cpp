#include "core/party/PartyKey.h"

#include <sodium.h>

namespace vek {

namespace {

constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "vekparty";
constexpr std::uint64_t kSealSubkey = 1;
constexpr std::uint64_t kTopicSubkey = 2;
constexpr std::size_t kTopicBytes = 16;
// Set before the name in the salt's hash, so that the salt is ours and of this protocol version.
constexpr std::string_view kSaltDomain = "vek party salt 1";

static_assert(PartyKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(crypto_kdf_CONTEXTBYTES == 8);

void wipe(std::string& secret)
{
    if (!secret.empty())
        sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

bool initPartyCrypto()
{
    // Safe to call from any thread, any number of times: 0 the first time, 1 after.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<PartyKey> PartyKey::derive(std::string_view partyName, std::string& passphrase)
{
    std::optional<PartyKey> key;
    if (!partyName.empty() && !passphrase.empty() && initPartyCrypto()) {
        std::array<std::uint8_t, crypto_pwhash_SALTBYTES> salt{};
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, salt.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kSaltDomain.data()),
                                  kSaltDomain.size() + 1); // with its NUL: the domain ends there
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(partyName.data()),
                                  partyName.size());
        crypto_generichash_final(&state, salt.data(), salt.size());

        PartyKey made;
        if (crypto_pwhash(made.m_master.data(), made.m_master.size(), passphrase.data(), passphrase.size(),
                          salt.data(), kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) == 0) {
            made.deriveSubkeys();
            key = std::move(made);
        }
    }
    wipe(passphrase);
    return key;
}

std::optional<PartyKey> PartyKey::fromBytes(std::span<const std::uint8_t> stored)
{
    if (stored.size() != kSize || !initPartyCrypto())
        return std::nullopt;
    PartyKey key;
    std::copy(stored.begin(), stored.end(), key.m_master.begin());
    key.deriveSubkeys();
    return key;
}

void PartyKey::deriveSubkeys()
{
    crypto_kdf_derive_from_key(m_seal.data(), m_seal.size(), kSealSubkey, kKdfContext, m_master.data());
    std::array<std::uint8_t, kTopicBytes> topic{};
    crypto_kdf_derive_from_key(topic.data(), topic.size(), kTopicSubkey, kKdfContext, m_master.data());
    char hex[kTopicBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, topic.data(), topic.size());
    m_topicPrefix = std::string("vekparty/") + hex;
}

PartyKey::PartyKey(const PartyKey& other)
    : m_master(other.m_master), m_seal(other.m_seal), m_topicPrefix(other.m_topicPrefix)
{
}

PartyKey& PartyKey::operator=(const PartyKey& other)
{
    m_master = other.m_master;
    m_seal = other.m_seal;
    m_topicPrefix = other.m_topicPrefix;
    return *this;
}

PartyKey::~PartyKey()
{
    sodium_memzero(m_master.data(), m_master.size());
    sodium_memzero(m_seal.data(), m_seal.size());
}

} // namespace vek
