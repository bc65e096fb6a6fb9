// What "브로커" accepts: the scheme says TLS or not and the default port; a user name and password may come
// before the host, %XX-escaped; anything else is no address. The password never comes back with the
// address the settings file keeps.
#include "core/party/BrokerAddress.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

struct AddressCase
{
    const char* text;
    bool valid;
    bool tls = false;
    const char* host = "";
    int port = 0;
    const char* user = "";
    const char* password = nullptr; // none given
    const char* kept = "";          // withoutPassword()
};

class BrokerAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(BrokerAddressTest, ReadsTheFormsOfTheFieldAndKeepsThePasswordApart)
{
    const AddressCase& c = GetParam();
    const auto address = parseBrokerAddress(c.text);
    ASSERT_EQ(address.has_value(), c.valid) << c.text;
    if (!address)
        return;
    EXPECT_EQ(address->tls, c.tls);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->user, c.user);
    EXPECT_EQ(address->password.has_value(), c.password != nullptr);
    if (c.password != nullptr && address->password) {
        EXPECT_EQ(*address->password, c.password);
    }
    EXPECT_EQ(address->withoutPassword(), c.kept);
    EXPECT_EQ(parseBrokerAddress(address->withoutPassword())->withoutPassword(), c.kept) << "reads back";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokerAddressTest,
    ::testing::Values(
        AddressCase{"mqtts://guild.example:8883", true, true, "guild.example", 8883, "", nullptr,
                    "mqtts://guild.example:8883"},
        AddressCase{"mqtt://127.0.0.1:1883", true, false, "127.0.0.1", 1883, "", nullptr,
                    "mqtt://127.0.0.1:1883"},
        AddressCase{"mqtts://guild.example", true, true, "guild.example", 8883, "", nullptr,
                    "mqtts://guild.example:8883"},
        AddressCase{"mqtt://localhost/", true, false, "localhost", 1883, "", nullptr,
                    "mqtt://localhost:1883"},
        AddressCase{"mqtt://[::1]:1884", true, false, "::1", 1884, "", nullptr, "mqtt://[::1]:1884"},
        AddressCase{"mqtts://raid@guild.example:8883", true, true, "guild.example", 8883, "raid", nullptr,
                    "mqtts://raid@guild.example:8883"},
        AddressCase{"mqtts://raid:s3cr3t@guild.example", true, true, "guild.example", 8883, "raid", "s3cr3t",
                    "mqtts://raid@guild.example:8883"},
        AddressCase{"mqtts://raid:p@ss:w%25rd@guild.example", true, true, "guild.example", 8883, "raid",
                    "p@ss:w%rd", "mqtts://raid@guild.example:8883"},
        AddressCase{"mqtts://r%40id:@host", true, true, "host", 8883, "r@id", "", "mqtts://r%40id@host:8883"},
        AddressCase{"guild.example:8883", false}, AddressCase{"http://guild.example", false},
        AddressCase{"mqtt://", false}, AddressCase{"mqtt://:1883", false}, AddressCase{"mqtt://host:", false},
        AddressCase{"mqtt://host:0", false}, AddressCase{"mqtt://host:65536", false},
        AddressCase{"mqtt://host:123456", false}, AddressCase{"mqtt://host:12a", false},
        AddressCase{"mqtt://host/path", false}, AddressCase{"mqtt://host name", false},
        AddressCase{"mqtt://host\n", false}, AddressCase{"mqtt://@host", false},
        AddressCase{"mqtt://user:%4@host", false}, AddressCase{"mqtt://user:%0a@host", false},
        AddressCase{"mqtt://[::1", false}, AddressCase{"mqtt://[]:1", false},
        AddressCase{"mqtt://[::1]x", false}, AddressCase{"mqtt://[g::1]", false}, AddressCase{"", false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(BrokerAddressTest, ThePlaceNamesHostAndPort)
{
    EXPECT_EQ(parseBrokerAddress("mqtts://a:b@guild.example")->place(), "guild.example:8883");
    EXPECT_EQ(parseBrokerAddress("mqtt://[fe80::1]")->place(), "[fe80::1]:1883");
}

} // namespace
} // namespace vek
