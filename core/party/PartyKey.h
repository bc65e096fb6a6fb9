#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vek {

// A party's secret: 32 bytes derived from its name and passphrase, from which come the key that seals
// every message and the party's topic prefix.
//
// Derivation: Argon2id (libsodium crypto_pwhash, ARGON2ID13) with opslimit 2 and 64 MiB, the figures
// libsodium names "interactive": about 0.2 s on a loaded two-core machine here, done once on joining
// (never on the UI thread: run it on the party thread). The salt is a hash of the party name, so
// members who type the same name and passphrase get the same key without exchanging anything; the name
// is taken byte for byte (no case folding or Unicode normalisation), as the passphrase is. These figures
// and the salt rule are part of the protocol: changing them parts old and new members.
//
// From the 32 bytes, libsodium's crypto_kdf (keyed BLAKE2b, context "vekparty") derives the sealing key
// (subkey 1) and 16 bytes shown in hex in the topic (subkey 2). The topic thus reveals neither the name
// nor the passphrase, and finding either from it costs an Argon2id run per guess.
//
// Keep bytes() (in a 0600 file of the settings folder), never the passphrase: fromBytes() takes it back.
// Every copy is wiped when destroyed. Immutable once made, so it may be read from any thread.
class PartyKey
{
public:
    static constexpr std::size_t kSize = 32;
    static constexpr unsigned long long kOpsLimit = 2;
    static constexpr std::size_t kMemLimit = std::size_t(64) << 20;

    // Derives the key and wipes `passphrase` (sodium_memzero, then clear()), whatever the outcome.
    // Empty: the name or the passphrase was empty, or libsodium could not run (no memory).
    static std::optional<PartyKey> derive(std::string_view partyName, std::string& passphrase);
    // A key kept from an earlier derive(); empty unless exactly kSize bytes.
    static std::optional<PartyKey> fromBytes(std::span<const std::uint8_t> stored);

    PartyKey(const PartyKey& other);
    PartyKey& operator=(const PartyKey& other);
    ~PartyKey();

    // The derived secret, to keep.
    const std::array<std::uint8_t, kSize>& bytes() const { return m_master; }
    // The key of crypto_aead_xchacha20poly1305_ietf (PartyCodec.cpp).
    const std::array<std::uint8_t, kSize>& sealKey() const { return m_seal; }
    // "vekparty/" and 32 lowercase hex digits; see partyTopic() for the topics under it.
    const std::string& topicPrefix() const { return m_topicPrefix; }

private:
    PartyKey() = default;
    void deriveSubkeys();

    std::array<std::uint8_t, kSize> m_master{};
    std::array<std::uint8_t, kSize> m_seal{};
    std::string m_topicPrefix;
};

// sodium_init(), once per process; true when libsodium is usable. Thread-safe.
bool initPartyCrypto();

} // namespace vek
