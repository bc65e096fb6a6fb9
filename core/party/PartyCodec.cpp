#include "core/party/PartyCodec.h"

#include <algorithm>
#include <array>
#include <sodium.h>

namespace vek {

namespace {

constexpr std::uint8_t kSealFormat = 1;
constexpr std::uint8_t kPlainVersion = 3;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kSealOverhead = 1 + kNonceBytes + kTagBytes;
constexpr std::size_t kHeaderBytes = 1 + 1 + sizeof(PartySenderId) + 4 + 8 + 1;
constexpr std::size_t kSlotBytes = 12;
constexpr std::size_t kMostSlots = 9;
// Every body is padded to the longest one's size: its nickname's length, its kind and how many slots it
// carries are not in the sealed size.
constexpr std::size_t kBodyBytes = kHeaderBytes + kPartyMaxNicknameBytes + 2 + kMostSlots * kSlotBytes;
constexpr std::size_t kPlainBytes = kBodyBytes + sizeof(PartySignature);
constexpr std::uint8_t kSlotRunning = 0x01;
constexpr std::uint8_t kSlotKilled = 0x02;
constexpr std::uint8_t kHelloAsks = 0x01;

static_assert(kNonceBytes == 24 && kTagBytes == 16);
static_assert(kBodyBytes == 205 && kPlainBytes == 269);
// The longest Hello (flags, challenge, answer) and Leave fit the body the slots set.
static_assert(kHeaderBytes + kPartyMaxNicknameBytes + 1 + 8 + 8 <= kBodyBytes);
static_assert(kSealOverhead + kPlainBytes == kPartySealedBytes);
static_assert(kPartySealedBytes <= kPartyMaxPayloadBytes);
static_assert(kPartyMaxCorrection / 10 <= 0xFFFF);

bool isKind(std::uint8_t value)
{
    return value >= std::uint8_t(PartyMessageKind::Operation) &&
           value <= std::uint8_t(PartyMessageKind::Leave);
}

bool carriesSlots(PartyMessageKind kind)
{
    return kind == PartyMessageKind::Operation || kind == PartyMessageKind::BoardState;
}

class Writer
{
public:
    explicit Writer(std::vector<std::uint8_t>& out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    void le(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            m_out.push_back(std::uint8_t(v >> (8 * i)));
    }

private:
    std::vector<std::uint8_t>& m_out;
};

// Reads fields in order; once a read runs past the end, every later read fails too.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> in) : m_in(in) {}
    bool u8(std::uint8_t& v)
    {
        if (!has(1))
            return false;
        v = m_in[m_at++];
        return true;
    }
    bool le(std::uint64_t& v, int size)
    {
        if (!has(std::size_t(size)))
            return false;
        v = 0;
        for (int i = 0; i < size; ++i)
            v |= std::uint64_t(m_in[m_at++]) << (8 * i);
        return true;
    }
    bool bytes(void* out, std::size_t size)
    {
        if (!has(size))
            return false;
        std::copy_n(m_in.begin() + std::ptrdiff_t(m_at), size, static_cast<std::uint8_t*>(out));
        m_at += size;
        return true;
    }
    bool restIsZero() const
    {
        return std::all_of(m_in.begin() + std::ptrdiff_t(m_at), m_in.end(),
                           [](std::uint8_t b) { return b == 0; });
    }

private:
    bool has(std::size_t size) const { return m_in.size() - m_at >= size; }

    std::span<const std::uint8_t> m_in;
    std::size_t m_at = 0;
};

PartyDecodeError checkSlots(const PartyMessage& message)
{
    const int slotCount = partySlotCount(message.board);
    const std::size_t least = message.kind == PartyMessageKind::Operation ? 1 : 0;
    if (message.slots.size() < least || message.slots.size() > std::size_t(slotCount))
        return PartyDecodeError::BadSlotCount;
    const std::int32_t maxRemaining = partyMaxRemainingMs(message.board);
    int previousKey = 0;
    for (const PartyWireSlot& slot : message.slots) {
        if (slot.key <= previousKey || slot.key > slotCount)
            return PartyDecodeError::BadSlotKey;
        previousKey = slot.key;
        if (slot.running ? slot.remainingMs < -kPartyMaxOverdueMs || slot.remainingMs > maxRemaining
                         : slot.remainingMs != 0)
            return PartyDecodeError::BadRemaining;
        if (slot.correction > 0 || slot.correction < -kPartyMaxCorrection || slot.correction % 10 != 0)
            return PartyDecodeError::BadCorrection;
        if (slot.doneAgoMs > kPartyMaxDoneAgoMs)
            return PartyDecodeError::BadDoneAgo;
    }
    return PartyDecodeError::None;
}

} // namespace

const char* partyDecodeErrorName(PartyDecodeError error)
{
    static constexpr std::array<const char*, kPartyDecodeErrorCount> kNames = {
        "None",          "TooShort",   "TooLarge",      "UnknownFormat", "AnotherParty", "Truncated",
        "TrailingBytes", "BadVersion", "BadKind",       "BadSender",     "BadCounter",   "BadClock",
        "BadNickname",   "BadBoard",   "BadSlotCount",  "BadSlotKey",    "BadSlotFlags", "BadRemaining",
        "BadCorrection", "BadDoneAgo", "BadHelloFlags", "BadPadding",    "BadSignature",
    };
    const auto index = std::size_t(error);
    return index < kNames.size() ? kNames[index] : "Unknown";
}

PartyDecodeError checkPartyMessage(const PartyMessage& message)
{
    if (!isKind(std::uint8_t(message.kind)))
        return PartyDecodeError::BadKind;
    if (std::all_of(message.sender.begin(), message.sender.end(), [](std::uint8_t b) { return b == 0; }))
        return PartyDecodeError::BadSender;
    if (message.counter == 0)
        return PartyDecodeError::BadCounter;
    if (message.sentAtMs < kPartyMinClockMs || message.sentAtMs > kPartyMaxClockMs)
        return PartyDecodeError::BadClock;
    if (!isValidPartyNickname(message.nickname))
        return PartyDecodeError::BadNickname;
    if (carriesSlots(message.kind)) {
        if (!isPartyBoard(std::uint8_t(message.board)))
            return PartyDecodeError::BadBoard;
        return checkSlots(message);
    }
    return PartyDecodeError::None;
}

std::optional<std::vector<std::uint8_t>> encodePartyPlaintext(const PartyMessage& message,
                                                              const PartySigningKey& signer)
{
    if (checkPartyMessage(message) != PartyDecodeError::None || message.sender != signer.id())
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(kPlainBytes);
    Writer w(out);
    w.u8(kPlainVersion);
    w.u8(std::uint8_t(message.kind));
    w.bytes(message.sender.data(), message.sender.size());
    w.le(message.counter, 4);
    w.le(std::uint64_t(message.sentAtMs), 8);
    w.u8(std::uint8_t(message.nickname.size()));
    w.bytes(message.nickname.data(), message.nickname.size());
    if (carriesSlots(message.kind)) {
        w.u8(std::uint8_t(message.board));
        w.u8(std::uint8_t(message.slots.size()));
        for (const PartyWireSlot& slot : message.slots) {
            w.u8(std::uint8_t(slot.key));
            w.u8(std::uint8_t((slot.running ? kSlotRunning : 0) | (slot.killed ? kSlotKilled : 0)));
            w.le(std::uint32_t(slot.remainingMs), 4);
            w.le(std::uint16_t(-slot.correction / 10), 2);
            w.le(slot.doneAgoMs, 4);
        }
    } else if (message.kind == PartyMessageKind::Hello) {
        w.u8(message.asksForReplies ? kHelloAsks : 0);
        w.le(message.challenge, 8);
        w.le(message.answers, 8);
    }
    out.resize(kBodyBytes, 0);
    const PartySignature signature = signer.sign(out);
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

PartyDecoded parsePartyPlaintext(std::span<const std::uint8_t> bytes)
{
    PartyDecoded result;
    const auto fail = [&result](PartyDecodeError error) {
        result.error = error;
        result.message = PartyMessage{};
        return result;
    };
    if (bytes.size() < sizeof(PartySignature))
        return fail(PartyDecodeError::Truncated);
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - sizeof(PartySignature));
    PartySignature signature{};
    std::copy(bytes.end() - std::ptrdiff_t(signature.size()), bytes.end(), signature.begin());
    PartyMessage& m = result.message;
    Reader r(body);
    std::uint8_t version = 0;
    std::uint8_t kind = 0;
    std::uint64_t counter = 0;
    std::uint64_t sentAt = 0;
    std::uint8_t nicknameSize = 0;
    if (!r.u8(version))
        return fail(PartyDecodeError::Truncated);
    if (version != kPlainVersion)
        return fail(PartyDecodeError::BadVersion);
    if (!r.u8(kind))
        return fail(PartyDecodeError::Truncated);
    if (!isKind(kind))
        return fail(PartyDecodeError::BadKind);
    m.kind = PartyMessageKind(kind);
    if (!r.bytes(m.sender.data(), m.sender.size()) || !r.le(counter, 4) || !r.le(sentAt, 8) ||
        !r.u8(nicknameSize))
        return fail(PartyDecodeError::Truncated);
    m.counter = std::uint32_t(counter);
    m.sentAtMs = std::int64_t(sentAt);
    if (nicknameSize > kPartyMaxNicknameBytes)
        return fail(PartyDecodeError::BadNickname);
    m.nickname.resize(nicknameSize);
    if (!r.bytes(m.nickname.data(), nicknameSize))
        return fail(PartyDecodeError::Truncated);

    if (carriesSlots(m.kind)) {
        std::uint8_t board = 0;
        std::uint8_t count = 0;
        if (!r.u8(board))
            return fail(PartyDecodeError::Truncated);
        if (!isPartyBoard(board))
            return fail(PartyDecodeError::BadBoard);
        m.board = PartyBoard(board);
        if (!r.u8(count))
            return fail(PartyDecodeError::Truncated);
        if (count > partySlotCount(m.board))
            return fail(PartyDecodeError::BadSlotCount);
        m.slots.resize(count);
        for (PartyWireSlot& slot : m.slots) {
            std::uint8_t key = 0;
            std::uint8_t flags = 0;
            std::uint64_t remaining = 0;
            std::uint64_t steps = 0;
            std::uint64_t doneAgo = 0;
            if (!r.u8(key) || !r.u8(flags) || !r.le(remaining, 4) || !r.le(steps, 2) || !r.le(doneAgo, 4))
                return fail(PartyDecodeError::Truncated);
            if ((flags & ~(kSlotRunning | kSlotKilled)) != 0)
                return fail(PartyDecodeError::BadSlotFlags);
            slot.key = key;
            slot.running = (flags & kSlotRunning) != 0;
            slot.killed = (flags & kSlotKilled) != 0;
            slot.remainingMs = std::int32_t(std::uint32_t(remaining));
            slot.correction = -10 * std::int32_t(steps);
            slot.doneAgoMs = std::uint32_t(doneAgo);
        }
    } else if (m.kind == PartyMessageKind::Hello) {
        std::uint8_t flags = 0;
        if (!r.u8(flags) || !r.le(m.challenge, 8) || !r.le(m.answers, 8))
            return fail(PartyDecodeError::Truncated);
        if ((flags & ~kHelloAsks) != 0)
            return fail(PartyDecodeError::BadHelloFlags);
        m.asksForReplies = (flags & kHelloAsks) != 0;
    }
    if (!r.restIsZero())
        return fail(PartyDecodeError::TrailingBytes);
    if (body.size() != kBodyBytes)
        return fail(PartyDecodeError::BadPadding);
    if (const PartyDecodeError error = checkPartyMessage(m); error != PartyDecodeError::None)
        return fail(error);
    // Last: a signature costs more to check than every rule before it.
    if (!verifyPartySignature(m.sender, body, signature))
        return fail(PartyDecodeError::BadSignature);
    return result;
}

std::optional<std::vector<std::uint8_t>> sealPartyMessage(const PartyKey& key, const PartySigningKey& signer,
                                                          const PartyMessage& message)
{
    auto plain = encodePartyPlaintext(message, signer);
    if (!plain || !initPartyCrypto())
        return std::nullopt;
    std::vector<std::uint8_t> sealed(kSealOverhead + plain->size());
    sealed[0] = kSealFormat;
    randombytes_buf(sealed.data() + 1, kNonceBytes);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + 1 + kNonceBytes, &sealedSize, plain->data(),
                                               plain->size(), sealed.data(), 1, nullptr, sealed.data() + 1,
                                               key.sealKey().data());
    sodium_memzero(plain->data(), plain->size());
    return sealed;
}

PartyDecoded openPartyMessage(const PartyKey& key, std::span<const std::uint8_t> payload)
{
    PartyDecoded result;
    if (payload.size() != kPartySealedBytes) {
        result.error =
            payload.size() < kPartySealedBytes ? PartyDecodeError::TooShort : PartyDecodeError::TooLarge;
        return result;
    }
    if (payload[0] != kSealFormat) {
        result.error = PartyDecodeError::UnknownFormat;
        return result;
    }
    if (!initPartyCrypto()) {
        result.error = PartyDecodeError::AnotherParty;
        return result;
    }
    std::array<std::uint8_t, kPartyMaxPayloadBytes> plain;
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                   payload.data() + 1 + kNonceBytes,
                                                   payload.size() - 1 - kNonceBytes, payload.data(), 1,
                                                   payload.data() + 1, key.sealKey().data()) != 0) {
        result.error = PartyDecodeError::AnotherParty;
        return result;
    }
    result = parsePartyPlaintext(std::span<const std::uint8_t>(plain.data(), std::size_t(plainSize)));
    sodium_memzero(plain.data(), plain.size());
    return result;
}

} // namespace vek
