#pragma once

#include "core/party/PartyKey.h"
#include "core/party/PartyMessage.h"
#include "core/party/PartySigningKey.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vek {

// A party message as bytes, and back.
//
// Sealed payload (what goes to the broker):
//   byte 0       format, 1
//   bytes 1-24   a random nonce
//   the rest     the plain message, sealed with crypto_aead_xchacha20poly1305_ietf under
//                PartyKey::sealKey(), byte 0 as additional data; 16 bytes longer than the plain message
// Plain message: the body, then the sender's Ed25519 signature of the whole body (64 bytes, by the
// secret half of the sender id in it: PartySigningKey). The party key is every member's, so the seal
// only says a member sent it; the signature says which, and a member cannot forge another's Hello,
// operation or counter.
// Body, integers little-endian:
//   u8 version (3), u8 kind, 32 bytes sender id, u32 counter, i64 sent-at ms, u8 nickname length n,
//   n bytes nickname; then by kind:
//     Operation, BoardState: u8 board, u8 slot count c, c slots of 12 bytes each:
//        u8 key, u8 flags (bit 0 running, bit 1 killed), i32 remaining ms,
//        u16 correction in 10-second steps (the correction is minus ten times it), u32 done-ago ms
//     Hello: u8 flags (bit 0 asks for replies), u64 challenge, u64 answers
//     Leave: nothing
//   then zero bytes up to 205 bytes in all, the size of the longest body (a 48-byte nickname and nine
//   slots), and nothing after that.
// Sizes: every message is kPartySealedBytes (310) sealed, whatever its kind, nickname or slots: the
// padding is inside the seal, so it is authenticated with the rest, and the broker learns nothing from a
// message's size (version 1 had none, and a Hello's size gave away the nickname's length; version 2 had an
// 8-byte random id, no signature, and a Hello with no challenge to answer).
//
// Decoding takes nothing on trust: the size first, then decrypt-or-drop, then every field against
// checkPartyMessage(). Failures are values of PartyDecodeError, which say which rule failed and carry
// nothing of the payload. None of these functions throws; all may be called from any thread.

enum class PartyDecodeError : std::uint8_t
{
    None,
    // Before decrypting: shorter or longer than every sealed message is (kPartySealedBytes).
    TooShort,
    TooLarge,
    UnknownFormat,
    // Not sealed with our key: another party's, forged, or changed on the way; nobody can tell which.
    AnotherParty,
    // The plain message.
    Truncated,
    TrailingBytes, // after the message, a byte that is not padding (zero)
    BadVersion,
    BadKind,
    BadSender,
    BadCounter,
    BadClock,
    BadNickname,
    BadBoard,
    BadSlotCount,
    BadSlotKey, // out of the board's range, or not in ascending order
    BadSlotFlags,
    BadRemaining,
    BadCorrection,
    BadDoneAgo,
    BadHelloFlags,
    BadPadding,   // the plain message is not padded to exactly its one size
    BadSignature, // not signed by the sender it names: a member forging another's message, or its id is no
                  // key
};
constexpr int kPartyDecodeErrorCount = int(PartyDecodeError::BadSignature) + 1;

// The size of every sealed party message.
constexpr std::size_t kPartySealedBytes = 310;

// A fixed English name of the error ("AnotherParty"), for a status line or a log.
const char* partyDecodeErrorName(PartyDecodeError error);

struct PartyDecoded
{
    PartyDecodeError error = PartyDecodeError::None;
    PartyMessage message; // meaningful only when error is None

    bool ok() const { return error == PartyDecodeError::None; }
};

// Whether a message keeps every rule of the schema: a known kind; a sender id that is not all zero; a
// counter of at least 1; a clock within kPartyMinClockMs .. kPartyMaxClockMs; isValidPartyNickname;
// for Operation 1 .. slot count slots, for BoardState 0 .. slot count, keys of the board in ascending
// order; a running slot's remaining time within -kPartyMaxOverdueMs .. partyMaxRemainingMs(board), an
// idle one's 0; corrections 0 .. -kPartyMaxCorrection in steps of 10; done-ago at most
// kPartyMaxDoneAgoMs. Fields that the kind does not carry are not looked at.
PartyDecodeError checkPartyMessage(const PartyMessage& message);

// The plain message, signed by `signer`. Empty when checkPartyMessage() refuses the message or it names
// another sender than the signer's id.
std::optional<std::vector<std::uint8_t>> encodePartyPlaintext(const PartyMessage& message,
                                                              const PartySigningKey& signer);
// Reads a plain message, and checks its signature last (after every field, so that a malformed one
// costs no verification); the same bytes are the only encoding of what it reads.
PartyDecoded parsePartyPlaintext(std::span<const std::uint8_t> bytes);

// The sealed payload, with a fresh random nonce. Empty when encodePartyPlaintext() refuses the message.
std::optional<std::vector<std::uint8_t>> sealPartyMessage(const PartyKey& key, const PartySigningKey& signer,
                                                          const PartyMessage& message);
// Checks the size, opens the seal and parses what is inside, its signature included.
PartyDecoded openPartyMessage(const PartyKey& key, std::span<const std::uint8_t> payload);

} // namespace vek
