#include "core/party/PartySecretFile.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vek {

namespace {

constexpr std::string_view kSignature = "vekparty-secrets 1";
// A password or a name longer than this is none of ours.
constexpr std::size_t kMaxFieldBytes = 1024;

std::string toHex(std::string_view bytes)
{
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    hex.pop_back();
    return hex;
}

std::optional<std::string> fromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0 || hex.size() / 2 > kMaxFieldBytes)
        return std::nullopt;
    std::string bytes(hex.size() / 2, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), hex.data(), hex.size(),
                       nullptr, &length, &end) != 0 ||
        length != bytes.size() || end != hex.data() + hex.size()) {
        sodium_memzero(bytes.data(), bytes.size());
        return std::nullopt;
    }
    return bytes;
}

void wipe(std::string& text)
{
    sodium_memzero(text.data(), text.size());
    text.clear();
}

} // namespace

std::string PartySecretFile::encode(const PartySecrets& secrets)
{
    initPartyCrypto();
    std::string text(kSignature);
    text += '\n';
    if (secrets.key) {
        const auto& bytes = secrets.key->bytes();
        std::string hex = toHex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        text += "key " + hex + '\n';
        wipe(hex);
        text += "name " + toHex(secrets.keyPartyName) + '\n';
    }
    if (!secrets.brokerPassword.empty()) {
        std::string hex = toHex(secrets.brokerPassword);
        text += "broker-password " + hex + '\n';
        wipe(hex);
    }
    return text;
}

std::optional<PartySecrets> PartySecretFile::decode(std::string_view text)
{
    initPartyCrypto();
    PartySecrets secrets;
    bool signed_ = false;
    bool sawKey = false;
    bool sawName = false;
    bool sawPassword = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // every line ends with a line feed
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!signed_) {
            if (line != kSignature)
                return std::nullopt;
            signed_ = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        const std::string_view field = line.substr(0, space);
        auto value = fromHex(line.substr(space + 1));
        if (!value)
            return std::nullopt;
        if (field == "key" && !sawKey) {
            sawKey = true;
            secrets.key =
                PartyKey::fromBytes({reinterpret_cast<const std::uint8_t*>(value->data()), value->size()});
            wipe(*value);
            if (!secrets.key)
                return std::nullopt;
        } else if (field == "name" && !sawName) {
            sawName = true;
            secrets.keyPartyName = std::move(*value);
        } else if (field == "broker-password" && !sawPassword) {
            sawPassword = true;
            secrets.brokerPassword = std::move(*value);
        } else {
            wipe(*value);
            return std::nullopt;
        }
    }
    if (!signed_ || sawKey != sawName)
        return std::nullopt;
    return secrets;
}

PartySecretFile::Loaded PartySecretFile::load(const std::string& path)
{
    Loaded loaded;
    std::string text;
    // A file of the player's that others could read is made theirs alone as it is read, whatever it
    // holds: rewriting it would need everything in it understood and kept.
    bool stillOpen = false;
    const CGeneralINI::Status read = CGeneralINI::ReadFileForOwner(path, text, stillOpen);
    switch (read) {
    case CGeneralINI::Status::Missing:
        loaded.status = Status::Missing;
        return loaded;
    case CGeneralINI::Status::Ok:
    case CGeneralINI::Status::TooLarge:
        break;
    default:
        loaded.status = Status::LeftAlone;
        loaded.note = "파티 키 파일(" + std::string(kFileName) +
                      ")을 읽을 수 없어 쓰지도 않습니다. 파티 암호를 이번 실행 동안만 기억합니다.";
        return loaded;
    }
    auto secrets = read == CGeneralINI::Status::Ok ? decode(text) : std::nullopt;
    wipe(text);
    if (!secrets) {
        loaded.status = Status::NotOurs;
        loaded.note = "파티 키 파일(" + std::string(kFileName) +
                      ")이 온전하지 않아 쓰지 않습니다. 파티 암호를 다시 "
                      "넣으면 새로 만듭니다.";
        return loaded;
    }
    loaded.tooOpen = stillOpen;
    loaded.status = Status::Ok;
    loaded.secrets = std::move(*secrets);
    return loaded;
}

CGeneralINI::WriteOutcome PartySecretFile::save(const std::string& path, const PartySecrets& secrets)
{
    std::string text = encode(secrets);
    const CGeneralINI::WriteOutcome outcome = CGeneralINI::ReplaceFileForOwner(path, text);
    wipe(text);
    return outcome;
}

bool PartySecretFile::remove(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace vek
