// The file of the party's secrets: what it holds comes back, it is the owner's alone, a link or anything
// but a file in its place is left alone and said so, a file that is not ours is said so; the passphrase
// is never in it.
#include "core/party/PartySecretFile.h"

#include "tests/party/PartyTestData.h"
#include "tests/settings/WorkingDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vek {
namespace {

using vektest::readFile;
using vektest::writeFile;
using PartySecretFileTest = vektest::InTempWorkingDirectory;
const std::string kFile = PartySecretFile::kFileName;

PartySecrets someSecrets()
{
    PartySecrets secrets;
    secrets.key = test::partyKey();
    secrets.keyPartyName = "검은 달";
    secrets.brokerPassword = "p@ss word";
    return secrets;
}

TEST_F(PartySecretFileTest, WhatIsSavedComesBackAndOnlyItsOwnerMayReadIt)
{
    const mode_t oldMask = ::umask(0);
    ASSERT_TRUE(PartySecretFile::save(kFile, someSecrets()));
    ::umask(oldMask);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(kFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = readFile(kFile);
    EXPECT_EQ(text.find("p@ss"), std::string::npos) << "nothing in it is readable at a glance";
    EXPECT_EQ(text.rfind("vekparty-secrets 1\nkey ", 0), 0u);

    const PartySecretFile::Loaded loaded = PartySecretFile::load(kFile);
    EXPECT_EQ(loaded.status, PartySecretFile::Status::Ok);
    EXPECT_FALSE(loaded.tooOpen);
    EXPECT_EQ(loaded.note, "");
    ASSERT_TRUE(loaded.secrets.key.has_value());
    EXPECT_EQ(loaded.secrets.key->bytes(), test::partyKey().bytes());
    EXPECT_EQ(loaded.secrets.keyPartyName, "검은 달");
    EXPECT_EQ(loaded.secrets.brokerPassword, "p@ss word");

    // Readable by others: made the owner's alone as it is read, what it holds untouched.
    ASSERT_EQ(::chmod(kFile.c_str(), 0644), 0);
    const PartySecretFile::Loaded opened = PartySecretFile::load(kFile);
    EXPECT_EQ(opened.status, PartySecretFile::Status::Ok);
    EXPECT_FALSE(opened.tooOpen);
    EXPECT_EQ(opened.secrets.brokerPassword, "p@ss word");
    ASSERT_EQ(::stat(kFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(kFile), text);
    EXPECT_TRUE(PartySecretFile::remove(kFile));
    EXPECT_EQ(PartySecretFile::load(kFile).status, PartySecretFile::Status::Missing);
}

TEST_F(PartySecretFileTest, ALinkInItsPlaceIsLeftAloneAndAForeignFileSaidSo)
{
    writeFile("elsewhere", PartySecretFile::encode(someSecrets()));
    ASSERT_EQ(::chmod("elsewhere", 0644), 0);
    std::filesystem::create_symlink("elsewhere", kFile);
    const PartySecretFile::Loaded link = PartySecretFile::load(kFile);
    EXPECT_EQ(link.status, PartySecretFile::Status::LeftAlone);
    EXPECT_NE(link.note, "");
    struct stat st
    {
    };
    ASSERT_EQ(::stat("elsewhere", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "a file a link points at keeps its mode";
    EXPECT_FALSE(PartySecretFile::save(kFile, someSecrets()));
    EXPECT_FALSE(PartySecretFile::remove(kFile));
    EXPECT_EQ(readFile("elsewhere"), PartySecretFile::encode(someSecrets()));

    std::filesystem::remove(kFile);
    writeFile(kFile, "not ours\n");
    const PartySecretFile::Loaded foreign = PartySecretFile::load(kFile);
    EXPECT_EQ(foreign.status, PartySecretFile::Status::NotOurs);
    EXPECT_NE(foreign.note, "");
}

TEST(PartySecretsTextTest, OnlyOurOwnLinesAreRead)
{
    const std::string good = PartySecretFile::encode(someSecrets());
    EXPECT_TRUE(PartySecretFile::decode(good).has_value());
    PartySecrets passwordOnly;
    passwordOnly.brokerPassword = "x";
    const auto back = PartySecretFile::decode(PartySecretFile::encode(passwordOnly));
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->key.has_value());
    EXPECT_EQ(back->brokerPassword, "x");

    const std::string key = "key " + std::string(64, 'a') + "\n";
    for (const std::string& bad : {std::string(), std::string("vekparty-secrets 2\n"), good + "key 00\n",
                                   good.substr(0, good.size() - 1), std::string("vekparty-secrets 1\n") + key,
                                   std::string("vekparty-secrets 1\nkey 0011\nname 41\n"),
                                   std::string("vekparty-secrets 1\nname 4\n"), good + "other 41\n"})
        EXPECT_FALSE(PartySecretFile::decode(bad).has_value()) << bad;
}

} // namespace
} // namespace vek
