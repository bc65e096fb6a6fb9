#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vek {

// Where the party's broker is, as the player writes it in "브로커":
//   mqtt://host[:port]      plain MQTT (1883 unless given): messages are sealed, the wire is not
//   mqtts://host[:port]     MQTT over TLS (8883 unless given), the broker's certificate verified
// optionally with a user name and a password for the broker before the host:
//   mqtts://user@host, mqtts://user:password@host (in user and password, %XX stands for a byte, so an
//   "@" or ":" in them is written %40 or %3A).
// The host is a name, an IPv4 address or an IPv6 address in brackets ([::1]).
struct BrokerAddress
{
    bool tls = false;
    std::string host; // without brackets
    int port = 0;     // 1..65535
    std::string user;
    // The password written in the address, if one was: it is kept apart (PartySecretFile), never in
    // the settings file.
    std::optional<std::string> password;

    // The address without its password: what the settings file keeps and the field shows again.
    std::string withoutPassword() const;
    // "host:port", for the status line.
    std::string place() const;
};

// The address, or empty when it is none of the forms above (no scheme, another scheme, no host, a bad
// port, a path, blanks or control characters).
std::optional<BrokerAddress> parseBrokerAddress(std::string_view text);

} // namespace vek
