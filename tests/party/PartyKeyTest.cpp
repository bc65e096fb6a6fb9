// The party key: members who type the same party name and passphrase get the same key and topic, anyone
// else a different one; the passphrase does not outlive the derivation; the topic gives nothing away.
#include "core/party/PartyKey.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sodium.h>

namespace vek {
namespace {

std::string hex(std::span<const std::uint8_t> bytes)
{
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

PartyKey derived(std::string_view name, std::string passphrase)
{
    auto key = PartyKey::derive(name, passphrase);
    EXPECT_TRUE(key.has_value());
    return key ? *key : *PartyKey::fromBytes(std::array<std::uint8_t, 32>{});
}

// Pins the protocol: Argon2id with opslimit 2 and 64 MiB, the salt rule and the subkeys. A member
// whose program derives anything else can no longer read the party.
TEST(PartyKeyTest, DerivesTheKnownKeyAndTopic)
{
    const PartyKey key = derived("혈풍 길드", "hunter2 밤새");
    EXPECT_EQ(hex(key.bytes()), "ebf6a1d8e1db80eea64681232dbc9425fc3e506ceec8318cb8cc3ede7560ad40");
    EXPECT_EQ(key.topicPrefix(), "vekparty/bc0bf28fe8e33b94dc989bd7e88e2ed8");

    const auto again = PartyKey::fromBytes(key.bytes());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->sealKey(), key.sealKey());
    EXPECT_EQ(again->topicPrefix(), key.topicPrefix());
    EXPECT_NE(key.sealKey(), key.bytes());
}

struct KeyCase
{
    const char* name;
    const char* partyName;
    const char* passphrase;
    bool sameAsBase;
};

class PartyKeyCaseTest : public ::testing::TestWithParam<KeyCase>
{
};

// Base: "혈풍 길드" / "hunter2 밤새".
TEST_P(PartyKeyCaseTest, SameOnlyForTheSameNameAndPassphrase)
{
    static const PartyKey base = derived("혈풍 길드", "hunter2 밤새");
    const PartyKey key = derived(GetParam().partyName, GetParam().passphrase);
    EXPECT_EQ(key.bytes() == base.bytes(), GetParam().sameAsBase);
    EXPECT_EQ(key.topicPrefix() == base.topicPrefix(), GetParam().sameAsBase);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyKeyCaseTest,
    ::testing::Values(KeyCase{"Same", "혈풍 길드", "hunter2 밤새", true},
                      KeyCase{"OtherPassphrase", "혈풍 길드", "hunter3 밤새", false},
                      KeyCase{"OtherParty", "부유 길드", "hunter2 밤새", false},
                      // Taken byte for byte: a trailing blank is another party.
                      KeyCase{"NameWithTrailingBlank", "혈풍 길드 ", "hunter2 밤새", false},
                      // The salt is the name's hash, not the name next to the passphrase.
                      KeyCase{"BoundaryMoved", "혈풍 길드h", "unter2 밤새", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyKeyTest, WipesThePassphraseWhateverTheOutcome)
{
    for (const std::string_view partyName : {std::string_view("길드"), std::string_view()}) {
        // Longer than the short-string buffer, so that it lives on the heap the test can look at.
        std::string passphrase = "a passphrase long enough to sit on the heap, 암호";
        const std::size_t size = passphrase.size();
        const char* const storage = passphrase.data();
        const auto key = PartyKey::derive(partyName, passphrase);
        EXPECT_EQ(key.has_value(), !partyName.empty());
        EXPECT_TRUE(passphrase.empty());
        ASSERT_EQ(passphrase.data(), storage); // the same buffer, now zeroed
        EXPECT_TRUE(std::all_of(storage, storage + size, [](char c) { return c == '\0'; }));
    }
}

TEST(PartyKeyTest, RefusesAnEmptyNameOrPassphraseAndAStoredKeyOfTheWrongSize)
{
    std::string empty;
    EXPECT_FALSE(PartyKey::derive("길드", empty).has_value());
    std::string passphrase = "x";
    EXPECT_FALSE(PartyKey::derive("", passphrase).has_value());
    EXPECT_FALSE(PartyKey::fromBytes(std::array<std::uint8_t, 31>{}).has_value());
    EXPECT_FALSE(PartyKey::fromBytes(std::array<std::uint8_t, 33>{}).has_value());
    EXPECT_TRUE(PartyKey::fromBytes(std::array<std::uint8_t, 32>{}).has_value());
}

TEST(PartyKeyTest, TopicShowsNeitherNameNorPassphrase)
{
    const std::string partyName = "guild";
    const std::string passphrase = "secret";
    const PartyKey key = derived(partyName, passphrase);
    const std::string& topic = key.topicPrefix();
    ASSERT_EQ(topic.size(), std::string("vekparty/").size() + 32);
    EXPECT_EQ(topic.rfind("vekparty/", 0), 0u);
    EXPECT_TRUE(std::all_of(topic.begin() + 9, topic.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    const auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    for (const std::string& secret : {partyName, passphrase, hex(bytes(partyName)), hex(bytes(passphrase)),
                                      hex(key.bytes()).substr(0, 8), hex(key.sealKey()).substr(0, 8)})
        EXPECT_EQ(topic.find(secret), std::string::npos) << secret;
}

} // namespace
} // namespace vek
