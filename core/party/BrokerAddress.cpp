#include "core/party/BrokerAddress.h"

#include <cstdint>

namespace vek {

namespace {

bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Undoes %XX; empty on a broken escape or a control character.
std::optional<std::string> decodePercent(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return std::nullopt;
            c = static_cast<unsigned char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        }
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string encodePercent(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '@' || c == ':' || c == '/' || c <= 0x20 || c >= 0x7f) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace

std::optional<BrokerAddress> parseBrokerAddress(std::string_view text)
{
    BrokerAddress address;
    constexpr std::string_view plain = "mqtt://";
    constexpr std::string_view secure = "mqtts://";
    if (text.starts_with(secure)) {
        address.tls = true;
        text.remove_prefix(secure.size());
    } else if (text.starts_with(plain)) {
        text.remove_prefix(plain.size());
    } else {
        return std::nullopt;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return std::nullopt;
    }
    // The last "@" ends the user part: a password may hold a raw "@" only before it.
    const std::size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = text.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        const auto user = decodePercent(userInfo.substr(0, colon));
        if (!user || user->empty())
            return std::nullopt;
        address.user = *user;
        if (colon != std::string_view::npos) {
            const auto password = decodePercent(userInfo.substr(colon + 1));
            if (!password)
                return std::nullopt;
            address.password = *password;
        }
        text.remove_prefix(at + 1);
    }
    if (text.ends_with('/'))
        text.remove_suffix(1);
    std::string_view portText;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        for (const char c : text.substr(1, close - 1)) {
            if (!isHexDigit(c) && c != ':' && c != '.')
                return std::nullopt;
        }
        address.host = std::string(text.substr(1, close - 1));
        text.remove_prefix(close + 1);
        if (!text.empty()) {
            if (text[0] != ':')
                return std::nullopt;
            portText = text.substr(1);
            if (portText.empty())
                return std::nullopt;
        }
    } else {
        const std::size_t colon = text.find(':');
        const std::string_view host = text.substr(0, colon);
        if (host.empty())
            return std::nullopt;
        for (const char c : host) {
            if (!isHostChar(c))
                return std::nullopt;
        }
        address.host = std::string(host);
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
    }
    if (portText.empty()) {
        address.port = address.tls ? 8883 : 1883;
    } else {
        if (portText.size() > 5)
            return std::nullopt;
        int port = 0;
        for (const char c : portText) {
            if (c < '0' || c > '9')
                return std::nullopt;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = port;
    }
    return address;
}

std::string BrokerAddress::withoutPassword() const
{
    std::string text = tls ? "mqtts://" : "mqtt://";
    if (!user.empty())
        text += encodePercent(user) + '@';
    text += place();
    return text;
}

std::string BrokerAddress::place() const
{
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ':' + std::to_string(port);
}

} // namespace vek
