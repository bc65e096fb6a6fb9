// The sealed payload: what is sealed opens to the same message; every field's bounds hold on both
// sides; a payload that is cut, changed, too long, sealed with another key or not signed by the member it
// names is dropped with a reason.
// The bytes are written here a second time, by the layout in PartyCodec.h, so that the decoder is
// checked against the documented layout and not only against its own encoder.
#include "core/party/PartyCodec.h"

#include "tests/party/PartyTestData.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace vek {
namespace {

using test::kSomeMomentMs;
using test::operationMessage;
using test::partyKey;
using test::sealRaw;
using test::senderId;
using test::signer;
using Bytes = std::vector<std::uint8_t>;

// Raw field values, so that a test can write what the schema forbids.
struct RawSlot
{
    std::uint8_t key = 0;
    std::uint8_t flags = 0;
    std::int32_t remainingMs = 0;
    std::uint16_t steps = 0;
    std::uint32_t doneAgoMs = 0;
};

// A plain message's one size: the sealed size less the seal's 41 bytes; the body's, less the signature.
constexpr std::size_t kPlainSize = kPartySealedBytes - 41;
constexpr std::size_t kBodySize = kPlainSize - 64;

struct RawMessage
{
    std::uint8_t version = 3;
    std::uint8_t kind = 0;
    PartySenderId sender{};
    std::uint32_t counter = 0;
    std::int64_t sentAtMs = 0;
    std::string nickname;
    std::uint8_t board = 0;
    std::vector<RawSlot> slots;
    std::uint8_t helloFlags = 0;
    std::uint64_t helloChallenge = 0;
    std::uint64_t helloAnswers = 0;
    Bytes trailing;
    // Zeros up to the one size, give or take this many.
    int paddingDelta = 0;
    // The body is signed by member 1, whose message operationMessage() is.
};

RawMessage raw(const PartyMessage& m)
{
    RawMessage r;
    r.kind = std::uint8_t(m.kind);
    r.sender = m.sender;
    r.counter = m.counter;
    r.sentAtMs = m.sentAtMs;
    r.nickname = m.nickname;
    r.board = std::uint8_t(m.board);
    for (const PartyWireSlot& s : m.slots)
        r.slots.push_back({std::uint8_t(s.key), std::uint8_t((s.running ? 1 : 0) | (s.killed ? 2 : 0)),
                           s.remainingMs, std::uint16_t(-s.correction / 10), s.doneAgoMs});
    r.helloFlags = m.asksForReplies ? 1 : 0;
    r.helloChallenge = m.challenge;
    r.helloAnswers = m.answers;
    return r;
}

void le(Bytes& out, std::uint64_t v, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes write(const RawMessage& r)
{
    Bytes out;
    out.reserve(kPartyMaxPayloadBytes);
    out.push_back(r.version);
    out.push_back(r.kind);
    for (const std::uint8_t b : r.sender)
        out.push_back(b);
    le(out, r.counter, 4);
    le(out, std::uint64_t(r.sentAtMs), 8);
    out.push_back(std::uint8_t(r.nickname.size()));
    out.insert(out.end(), r.nickname.begin(), r.nickname.end());
    if (r.kind == 1 || r.kind == 2) {
        out.push_back(r.board);
        out.push_back(std::uint8_t(r.slots.size()));
        for (const RawSlot& s : r.slots) {
            out.push_back(s.key);
            out.push_back(s.flags);
            le(out, std::uint32_t(s.remainingMs), 4);
            le(out, s.steps, 2);
            le(out, s.doneAgoMs, 4);
        }
    } else if (r.kind == 3) {
        out.push_back(r.helloFlags);
        le(out, r.helloChallenge, 8);
        le(out, r.helloAnswers, 8);
    }
    out.insert(out.end(), r.trailing.begin(), r.trailing.end());
    const std::size_t padded = std::size_t(std::ptrdiff_t(kBodySize) + r.paddingDelta);
    if (out.size() < padded || r.paddingDelta < 0)
        out.resize(padded, 0);
    const PartySignature signature = signer(1).sign(out);
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

PartyMessage hello(bool asks)
{
    PartyMessage m = operationMessage();
    m.kind = PartyMessageKind::Hello;
    m.slots.clear();
    m.asksForReplies = asks;
    return m;
}

PartyMessage fullHyulpoongState(std::string nickname)
{
    PartyMessage m = operationMessage();
    m.kind = PartyMessageKind::BoardState;
    m.nickname = std::move(nickname);
    m.slots.clear();
    for (int key = 1; key <= 9; ++key)
        m.slots.push_back({key, key % 2 == 1, false, key % 2 == 1 ? key * 1000 : 0, -10 * key, 1000u * key});
    return m;
}

// ---- round trips ----

struct RoundTripCase
{
    const char* name;
    std::function<PartyMessage()> make;
};

class PartyCodecRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(PartyCodecRoundTripTest, OpensToWhatWasSealed)
{
    const PartyKey key = partyKey();
    const PartyMessage message = GetParam().make();
    ASSERT_EQ(checkPartyMessage(message), PartyDecodeError::None);

    const auto plain = encodePartyPlaintext(message, signer(1));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, write(raw(message))) << "the layout differs from the documented one";
    const PartyDecoded parsed = parsePartyPlaintext(*plain);
    EXPECT_EQ(parsed.error, PartyDecodeError::None) << partyDecodeErrorName(parsed.error);
    EXPECT_EQ(parsed.message, message);

    const auto sealed = sealPartyMessage(key, signer(1), message);
    ASSERT_TRUE(sealed.has_value());
    // One size for every kind, nickname and number of slots: the size tells the broker nothing.
    EXPECT_EQ(plain->size(), kPlainSize);
    EXPECT_EQ(sealed->size(), kPartySealedBytes);
    EXPECT_LE(sealed->size(), kPartyMaxPayloadBytes);
    const PartyDecoded opened = openPartyMessage(key, *sealed);
    EXPECT_EQ(opened.error, PartyDecodeError::None) << partyDecodeErrorName(opened.error);
    EXPECT_EQ(opened.message, message);
    // Another seal of the same message: another nonce, other bytes, the same message.
    const auto again = sealPartyMessage(key, signer(1), message);
    EXPECT_NE(*again, *sealed);
    EXPECT_EQ(openPartyMessage(key, *again).message, message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PartyCodecRoundTripTest,
    ::testing::Values(RoundTripCase{"HelloAsking",
                                    [] {
                                        PartyMessage m = hello(true);
                                        m.nickname.clear();
                                        m.challenge = 1;
                                        return m;
                                    }},
                      RoundTripCase{"HelloAnswering",
                                    [] {
                                        PartyMessage m = hello(false);
                                        m.challenge = 0x0123'4567'89ab'cdef;
                                        m.answers = 0xfedc'ba98'7654'3210;
                                        return m;
                                    }},
                      RoundTripCase{"Leave",
                                    [] {
                                        PartyMessage m = hello(false);
                                        m.kind = PartyMessageKind::Leave;
                                        m.asksForReplies = false;
                                        m.nickname.clear();
                                        return m;
                                    }},
                      RoundTripCase{"OperationOneSlot",
                                    [] {
                                        PartyMessage m = operationMessage();
                                        m.nickname.clear();
                                        return m;
                                    }},
                      RoundTripCase{"BuyodoKillWithChain",
                                    [] {
                                        PartyMessage m = operationMessage();
                                        m.board = PartyBoard::Buyodo;
                                        m.slots = {{2, false, false, 0, 0, 120},
                                                   {5, false, true, 0, 0, 120},
                                                   {1, true, false, 899'000, 0, 120},
                                                   {4, true, false, 899'000, 0, 120}};
                                        std::sort(m.slots.begin(), m.slots.end(),
                                                  [](const auto& a, const auto& b) { return a.key < b.key; });
                                        return m;
                                    }},
                      RoundTripCase{"EmptyBoardState",
                                    [] {
                                        PartyMessage m = operationMessage();
                                        m.kind = PartyMessageKind::BoardState;
                                        m.slots.clear();
                                        return m;
                                    }},
                      RoundTripCase{"WholeHyulpoongState", [] { return fullHyulpoongState(""); }},
                      RoundTripCase{"LongestMessage",
                                    [] { return fullHyulpoongState("가나다라마바사아자차카타파하거너"); }},
                      // The longest of the kinds without slots: the same size as the longest message.
                      RoundTripCase{"LongestHello",
                                    [] {
                                        PartyMessage m = hello(true);
                                        m.nickname = "가나다라마바사아자차카타파하거너";
                                        m.challenge = ~std::uint64_t(0);
                                        m.answers = ~std::uint64_t(0);
                                        return m;
                                    }},
                      RoundTripCase{"LongestLeave",
                                    [] {
                                        PartyMessage m = hello(false);
                                        m.kind = PartyMessageKind::Leave;
                                        m.nickname = "가나다라마바사아자차카타파하거너";
                                        return m;
                                    }},
                      RoundTripCase{"EveryBoundAtItsEdge",
                                    [] {
                                        PartyMessage m = operationMessage();
                                        m.kind = PartyMessageKind::BoardState;
                                        m.board = PartyBoard::Buyodo;
                                        m.counter = 0xFFFF'FFFF;
                                        m.sentAtMs = kPartyMaxClockMs;
                                        m.slots = {{1, true, true, 1'080'000, -kPartyMaxCorrection,
                                                    kPartyMaxDoneAgoMs},
                                                   {6, true, false, -kPartyMaxOverdueMs, 0, 0}};
                                        return m;
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the schema, field by field ----

struct BoundCase
{
    const char* name;
    std::function<void(PartyMessage&)> change; // applied to operationMessage()
    PartyDecodeError expected;
    bool writable = true; // false: the wire cannot even carry it (checked on the struct only)
};

class PartyCodecBoundTest : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(PartyCodecBoundTest, BothSidesKeepTheBound)
{
    PartyMessage message = operationMessage();
    GetParam().change(message);
    const PartyDecodeError expected = GetParam().expected;
    EXPECT_EQ(checkPartyMessage(message), expected) << partyDecodeErrorName(checkPartyMessage(message));
    EXPECT_EQ(encodePartyPlaintext(message, signer(1)).has_value(), expected == PartyDecodeError::None);
    EXPECT_EQ(sealPartyMessage(partyKey(), signer(1), message).has_value(),
              expected == PartyDecodeError::None);
    if (!GetParam().writable)
        return;
    const Bytes plain = write(raw(message));
    const PartyDecoded parsed = parsePartyPlaintext(plain);
    EXPECT_EQ(parsed.error, expected) << partyDecodeErrorName(parsed.error);
    const PartyDecoded opened = openPartyMessage(partyKey(), sealRaw(partyKey(), plain));
    EXPECT_EQ(opened.error, expected) << partyDecodeErrorName(opened.error);
    if (expected == PartyDecodeError::None) {
        EXPECT_EQ(opened.message, message);
    } else {
        EXPECT_EQ(opened.message, PartyMessage{}) << "a refused message leaves nothing behind";
    }
}

using E = PartyDecodeError;
const auto slot0 = [](PartyMessage& m) -> PartyWireSlot& { return m.slots[0]; };
const auto toBuyodo = [](PartyMessage& m) { m.board = PartyBoard::Buyodo; };
const auto nineSlots = [](PartyMessage& m) {
    m.slots.clear();
    for (int key = 1; key <= 9; ++key)
        m.slots.push_back({key, false, false, 0, 0, 0});
};

INSTANTIATE_TEST_SUITE_P(
    Fields, PartyCodecBoundTest,
    ::testing::Values(
        BoundCase{"Valid", [](PartyMessage&) {}, E::None},
        BoundCase{"KindZero", [](PartyMessage& m) { m.kind = PartyMessageKind(0); }, E::BadKind},
        BoundCase{"KindFive", [](PartyMessage& m) { m.kind = PartyMessageKind(5); }, E::BadKind},
        BoundCase{"SenderAllZero", [](PartyMessage& m) { m.sender = {}; }, E::BadSender},
        BoundCase{"CounterZero", [](PartyMessage& m) { m.counter = 0; }, E::BadCounter},
        BoundCase{"CounterOne", [](PartyMessage& m) { m.counter = 1; }, E::None},
        BoundCase{"ClockBefore2020", [](PartyMessage& m) { m.sentAtMs = kPartyMinClockMs - 1; }, E::BadClock},
        BoundCase{"ClockAt2020", [](PartyMessage& m) { m.sentAtMs = kPartyMinClockMs; }, E::None},
        BoundCase{"ClockAfter2200", [](PartyMessage& m) { m.sentAtMs = kPartyMaxClockMs + 1; }, E::BadClock},
        BoundCase{"ClockNegative", [](PartyMessage& m) { m.sentAtMs = -1; }, E::BadClock},
        BoundCase{"Nickname48Bytes", [](PartyMessage& m) { m.nickname = std::string(48, 'n'); }, E::None},
        BoundCase{"Nickname49Bytes", [](PartyMessage& m) { m.nickname = std::string(49, 'n'); }, E::BadNickname},
        BoundCase{"NicknameHangul16", [](PartyMessage& m) { m.nickname = "가나다라마바사아자차카타파하거너"; },
                  E::None},
        BoundCase{"NicknameTab", [](PartyMessage& m) { m.nickname = "a\tb"; }, E::BadNickname},
        BoundCase{"NicknameNul", [](PartyMessage& m) { m.nickname = std::string("a\0b", 3); }, E::BadNickname},
        BoundCase{"NicknameDel", [](PartyMessage& m) { m.nickname = "a\x7F"; }, E::BadNickname},
        BoundCase{"NicknameC1", [](PartyMessage& m) { m.nickname = "a\xC2\x85"; }, E::BadNickname},
        BoundCase{"NicknameEscape", [](PartyMessage& m) { m.nickname = "\x1B[31m"; }, E::BadNickname},
        BoundCase{"NicknameOverlong", [](PartyMessage& m) { m.nickname = "\xC0\xAF"; }, E::BadNickname},
        BoundCase{"NicknameSurrogate", [](PartyMessage& m) { m.nickname = "\xED\xA0\x80"; }, E::BadNickname},
        BoundCase{"NicknameCut", [](PartyMessage& m) { m.nickname = "철\xEC\x88"; }, E::BadNickname},
        BoundCase{"NicknamePastUnicode", [](PartyMessage& m) { m.nickname = "\xF4\x90\x80\x80"; },
                  E::BadNickname},
        BoundCase{"NicknameRightToLeftOverride", [](PartyMessage& m) { m.nickname = "a\xE2\x80\xAE" "b"; },
                  E::BadNickname},
        BoundCase{"NicknameLineSeparator", [](PartyMessage& m) { m.nickname = "a\xE2\x80\xA8"; },
                  E::BadNickname},
        BoundCase{"NicknameEmoji", [](PartyMessage& m) { m.nickname = "\xF0\x9F\x90\x89"; }, E::None},
        BoundCase{"BoardZero", [](PartyMessage& m) { m.board = PartyBoard(0); }, E::BadBoard},
        BoundCase{"BoardThree", [](PartyMessage& m) { m.board = PartyBoard(3); }, E::BadBoard},
        BoundCase{"OperationWithoutSlots", [](PartyMessage& m) { m.slots.clear(); }, E::BadSlotCount},
        BoundCase{"HyulpoongNineSlots", nineSlots, E::None},
        BoundCase{"HyulpoongTenSlots",
                  [](PartyMessage& m) {
                      nineSlots(m);
                      m.slots.push_back({10, false, false, 0, 0, 0});
                  },
                  E::BadSlotCount},
        BoundCase{"BuyodoSevenSlots",
                  [](PartyMessage& m) {
                      toBuyodo(m);
                      nineSlots(m);
                      m.slots.resize(7);
                  },
                  E::BadSlotCount},
        BoundCase{"KeyZero", [](PartyMessage& m) { slot0(m).key = 0; }, E::BadSlotKey},
        BoundCase{"HyulpoongKeyNine", [](PartyMessage& m) { slot0(m).key = 9; }, E::None},
        BoundCase{"HyulpoongKeyTen", [](PartyMessage& m) { slot0(m).key = 10; }, E::BadSlotKey},
        BoundCase{"BuyodoKeySix",
                  [](PartyMessage& m) {
                      toBuyodo(m);
                      slot0(m).key = 6;
                  },
                  E::None},
        BoundCase{"BuyodoKeySeven",
                  [](PartyMessage& m) {
                      toBuyodo(m);
                      slot0(m).key = 7;
                  },
                  E::BadSlotKey},
        BoundCase{"KeyTwice", [](PartyMessage& m) { m.slots.push_back(m.slots[0]); }, E::BadSlotKey},
        BoundCase{"KeysDescending",
                  [](PartyMessage& m) {
                      m.slots.push_back(m.slots[0]);
                      m.slots[1].key = 2;
                  },
                  E::BadSlotKey},
        BoundCase{"HyulpoongLongestRemaining", [](PartyMessage& m) { slot0(m).remainingMs = 959'000; }, E::None},
        BoundCase{"HyulpoongPastLongestRemaining", [](PartyMessage& m) { slot0(m).remainingMs = 959'001; },
                  E::BadRemaining},
        BoundCase{"BuyodoLongestRemaining",
                  [](PartyMessage& m) {
                      toBuyodo(m);
                      slot0(m).remainingMs = 1'080'000;
                  },
                  E::None},
        BoundCase{"BuyodoPastLongestRemaining",
                  [](PartyMessage& m) {
                      toBuyodo(m);
                      slot0(m).remainingMs = 1'080'001;
                  },
                  E::BadRemaining},
        BoundCase{"OverdueADay", [](PartyMessage& m) { slot0(m).remainingMs = -86'400'000; }, E::None},
        BoundCase{"OverdueMoreThanADay", [](PartyMessage& m) { slot0(m).remainingMs = -86'400'001; },
                  E::BadRemaining},
        BoundCase{"RemainingMostNegative", [](PartyMessage& m) { slot0(m).remainingMs = INT32_MIN; },
                  E::BadRemaining},
        BoundCase{"IdleWithRemaining",
                  [](PartyMessage& m) {
                      slot0(m).running = false;
                      slot0(m).remainingMs = 1;
                  },
                  E::BadRemaining},
        BoundCase{"IdleKilled",
                  [](PartyMessage& m) {
                      slot0(m) = {3, false, true, 0, 0, 0};
                  },
                  E::None},
        BoundCase{"CorrectionPositive", [](PartyMessage& m) { slot0(m).correction = 10; }, E::BadCorrection, false},
        BoundCase{"CorrectionNotAStep", [](PartyMessage& m) { slot0(m).correction = -15; }, E::BadCorrection,
                  false},
        BoundCase{"CorrectionADay", [](PartyMessage& m) { slot0(m).correction = -86'400; }, E::None},
        BoundCase{"CorrectionPastADay", [](PartyMessage& m) { slot0(m).correction = -86'410; }, E::BadCorrection},
        BoundCase{"DoneADayAgo", [](PartyMessage& m) { slot0(m).doneAgoMs = 86'400'000; }, E::None},
        BoundCase{"DoneMoreThanADayAgo", [](PartyMessage& m) { slot0(m).doneAgoMs = 86'400'001; }, E::BadDoneAgo},
        // A Hello carries no board: whatever the struct holds there is not looked at.
        BoundCase{"HelloIgnoresSlots",
                  [](PartyMessage& m) {
                      m.kind = PartyMessageKind::Hello;
                      m.slots.clear();
                      m.board = PartyBoard(9);
                  },
                  E::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What only the bytes can say wrong.
struct ByteCase
{
    const char* name;
    std::function<void(RawMessage&)> change; // applied to raw(operationMessage())
    PartyDecodeError expected;
};

class PartyCodecByteTest : public ::testing::TestWithParam<ByteCase>
{
};

TEST_P(PartyCodecByteTest, IsRefused)
{
    RawMessage r = raw(operationMessage());
    GetParam().change(r);
    const Bytes plain = write(r);
    EXPECT_EQ(parsePartyPlaintext(plain).error, GetParam().expected);
    EXPECT_EQ(openPartyMessage(partyKey(), sealRaw(partyKey(), plain)).error, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PartyCodecByteTest,
    ::testing::Values(
        ByteCase{"VersionZero", [](RawMessage& r) { r.version = 0; }, E::BadVersion},
        ByteCase{"VersionOneUnpadded", [](RawMessage& r) { r.version = 1; }, E::BadVersion},
        ByteCase{"VersionTwoUnsignedWithoutChallenges", [](RawMessage& r) { r.version = 2; }, E::BadVersion},
        ByteCase{"VersionFour", [](RawMessage& r) { r.version = 4; }, E::BadVersion},
        ByteCase{"UnknownSlotFlag", [](RawMessage& r) { r.slots[0].flags |= 4; }, E::BadSlotFlags},
        ByteCase{"HighSlotFlag", [](RawMessage& r) { r.slots[0].flags = 0x81; }, E::BadSlotFlags},
        ByteCase{"UnknownHelloFlag",
                 [](RawMessage& r) {
                     r.kind = 3;
                     r.helloFlags = 2;
                 },
                 E::BadHelloFlags},
        ByteCase{"TrailingByte", [](RawMessage& r) { r.trailing = {1}; }, E::TrailingBytes},
        ByteCase{"NonZeroInThePadding",
                 [](RawMessage& r) {
                     r.trailing = {0, 0, 0, 1};
                 },
                 E::TrailingBytes},
        ByteCase{"LeaveWithABody",
                 [](RawMessage& r) {
                     r.kind = 4;
                     r.trailing = {1};
                 },
                 E::TrailingBytes}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyCodecTest, ASlotCountOtherThanTheSlotsIsRefused)
{
    RawMessage r = raw(operationMessage());
    Bytes plain = write(r);
    // The count byte sits right after the header, the nickname and the board.
    const std::size_t countAt = 47 + r.nickname.size() + 1;
    ASSERT_EQ(plain[countAt], 1);
    plain[countAt] = 2; // the second slot is read from the padding: key 0
    EXPECT_EQ(parsePartyPlaintext(plain).error, E::BadSlotKey);
    plain[countAt] = 10;
    EXPECT_EQ(parsePartyPlaintext(plain).error, E::BadSlotCount);
    plain[countAt] = 0; // the slot is then where only zeros may be
    EXPECT_EQ(parsePartyPlaintext(plain).error, E::TrailingBytes);
}

TEST(PartyCodecTest, ThePaddingIsExactlyToTheOneSize)
{
    const PartyKey key = partyKey();
    for (const int delta : {-1, 1, 40}) {
        RawMessage r = raw(operationMessage());
        r.paddingDelta = delta;
        const Bytes plain = write(r);
        EXPECT_EQ(parsePartyPlaintext(plain).error, E::BadPadding) << delta;
        // Sealed, it has another size than every message: refused before it is even opened.
        EXPECT_EQ(openPartyMessage(key, sealRaw(key, plain)).error, delta < 0 ? E::TooShort : E::TooLarge)
            << delta;
    }
}

TEST(PartyCodecTest, EveryCutIsRefused)
{
    const PartyKey key = partyKey();
    const Bytes plain = *encodePartyPlaintext(fullHyulpoongState("철수"), signer(1));
    // Cut: the last 64 bytes are read as the signature, and what is before them is a body cut inside
    // the message, or inside its padding.
    const std::size_t used = 47 + std::string("철수").size() + 2 + 9 * 12;
    for (std::size_t size = 0; size < plain.size(); ++size)
        EXPECT_EQ(parsePartyPlaintext(std::span(plain.data(), size)).error,
                  size < used + 64 ? E::Truncated : E::BadPadding)
            << size;

    const Bytes sealed = *sealPartyMessage(key, signer(1), fullHyulpoongState("철수"));
    for (std::size_t size = 0; size < sealed.size(); ++size)
        EXPECT_EQ(openPartyMessage(key, std::span(sealed.data(), size)).error, E::TooShort) << size;
}

TEST(PartyCodecTest, AnyChangedByteIsRefusedAsAnotherPartys)
{
    const PartyKey key = partyKey();
    const Bytes sealed = *sealPartyMessage(key, signer(1), operationMessage());
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        for (const std::uint8_t flip : {0x01, 0x80}) {
            Bytes changed = sealed;
            changed[at] ^= flip;
            EXPECT_EQ(openPartyMessage(key, changed).error, at == 0 ? E::UnknownFormat : E::AnotherParty)
                << "byte " << at;
        }
    }
}

TEST(PartyCodecTest, AnotherKeysMessageIsAnotherPartys)
{
    const Bytes sealed = *sealPartyMessage(partyKey(0x11), signer(1), operationMessage());
    EXPECT_EQ(openPartyMessage(partyKey(0x22), sealed).error, E::AnotherParty);
    EXPECT_TRUE(openPartyMessage(partyKey(0x11), sealed).ok());
}

// ---- the signature: only the member a message names can have sent it ----

// The order of the group Ed25519 signs in, little-endian: S + L is the same signature in another form.
constexpr std::array<std::uint8_t, 32> kGroupOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
constexpr std::size_t kSenderAt = 2; // the id's first byte in the body

struct SignatureCase
{
    const char* name;
    // Changes member 1's signed plain message (body, then signature) as another member could.
    std::function<void(Bytes&)> change;
    PartyDecodeError expected;
};

class PartyCodecSignatureTest : public ::testing::TestWithParam<SignatureCase>
{
};

Bytes bodyOf(const Bytes& plain)
{
    return Bytes(plain.begin(), plain.begin() + std::ptrdiff_t(kBodySize));
}

void setSignature(Bytes& plain, const PartySignature& signature)
{
    std::copy(signature.begin(), signature.end(), plain.begin() + std::ptrdiff_t(kBodySize));
}

void setSender(Bytes& plain, const PartySenderId& id)
{
    std::copy(id.begin(), id.end(), plain.begin() + std::ptrdiff_t(kSenderAt));
}

TEST_P(PartyCodecSignatureTest, OnlyTheNamedMembersSignatureOpens)
{
    const PartyKey key = partyKey();
    Bytes plain = *encodePartyPlaintext(operationMessage(), signer(1));
    ASSERT_EQ(plain.size(), kPlainSize);
    GetParam().change(plain);
    const PartyDecoded parsed = parsePartyPlaintext(plain);
    EXPECT_EQ(parsed.error, GetParam().expected) << partyDecodeErrorName(parsed.error);
    // Sealed with the party's key, as any member can: the seal opens, the signature still decides.
    const PartyDecoded opened = openPartyMessage(key, sealRaw(key, plain));
    EXPECT_EQ(opened.error, GetParam().expected) << partyDecodeErrorName(opened.error);
    if (!opened.ok()) {
        EXPECT_EQ(opened.message, PartyMessage{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, PartyCodecSignatureTest,
    ::testing::Values(
        SignatureCase{"AsSigned", [](Bytes&) {}, E::None},
        // Member 2 sends a message of its own: signed by itself, in its own name.
        SignatureCase{"AnotherMemberInItsOwnName",
                      [](Bytes& p) {
                          setSender(p, senderId(2));
                          setSignature(p, signer(2).sign(bodyOf(p)));
                      },
                      E::None},
        // Member 2 in member 1's name: the body names 1, the signature is 2's.
        SignatureCase{"AnotherMemberSignsInItsName",
                      [](Bytes& p) { setSignature(p, signer(2).sign(bodyOf(p))); }, E::BadSignature},
        // 1's signature kept, the counter raised: the Hello or press of a member whose counter is to be
        // poisoned.
        SignatureCase{"CounterChangedUnderTheSignature",
                      [](Bytes& p) {
                          for (std::size_t i = 0; i < 4; ++i)
                              p[kSenderAt + 32 + i] = 0xFF;
                      },
                      E::BadSignature},
        SignatureCase{"TimeChangedUnderTheSignature", [](Bytes& p) { p[kSenderAt + 36 + 2] ^= 0x01; },
                      E::BadSignature},
        // Slot 3's remaining time, a millisecond more: past the nickname "철수", the board and the count,
        // the slot's key and flags.
        SignatureCase{"SlotChangedUnderTheSignature",
                      [](Bytes& p) { p[kSenderAt + 32 + 4 + 8 + 1 + 6 + 2 + 2] ^= 0x01; }, E::BadSignature},
        // 1's message and signature, with 2's id put in: not 2's either.
        SignatureCase{"IdChangedUnderTheSignature", [](Bytes& p) { setSender(p, senderId(2)); },
                      E::BadSignature},
        SignatureCase{"SignatureFirstByteFlipped", [](Bytes& p) { p[kBodySize] ^= 0x01; }, E::BadSignature},
        SignatureCase{"SignatureMiddleByteFlipped", [](Bytes& p) { p[kBodySize + 32] ^= 0x80; },
                      E::BadSignature},
        SignatureCase{"SignatureLastByteFlipped", [](Bytes& p) { p[kPlainSize - 1] ^= 0x01; },
                      E::BadSignature},
        SignatureCase{"SignatureZero", [](Bytes& p) { setSignature(p, PartySignature{}); }, E::BadSignature},
        // The same signature in its other form (S + L): it would verify where the form is not checked, and
        // be taken as another message.
        SignatureCase{"SignatureNotCanonical",
                      [](Bytes& p) {
                          unsigned carry = 0;
                          for (std::size_t i = 0; i < 32; ++i) {
                              const unsigned sum = p[kBodySize + 32 + i] + kGroupOrder[i] + carry;
                              p[kBodySize + 32 + i] = std::uint8_t(sum);
                              carry = sum >> 8;
                          }
                      },
                      E::BadSignature},
        // An id of small order (the neutral point) with a signature made of the neutral point and zero:
        // where such keys are taken, that signature holds for every message.
        SignatureCase{"IdOfSmallOrder",
                      [](Bytes& p) {
                          PartySenderId neutral{};
                          neutral[0] = 1;
                          setSender(p, neutral);
                          PartySignature trivial{};
                          trivial[0] = 1;
                          setSignature(p, trivial);
                      },
                      E::BadSignature},
        // 2^255 - 1: past the field's prime, no point in its one encoding.
        SignatureCase{"IdNotCanonical",
                      [](Bytes& p) {
                          PartySenderId id;
                          id.fill(0xFF);
                          id.back() = 0x7F;
                          setSender(p, id);
                      },
                      E::BadSignature},
        SignatureCase{"IdAllZero", [](Bytes& p) { setSender(p, PartySenderId{}); }, E::BadSender}),
    [](const auto& info) { return std::string(info.param.name); });

// A Hello's challenge and answer are signed with the rest: a member cannot take another's Hello and make
// it answer a challenge it never saw, or carry a challenge of its own.
TEST(PartyCodecTest, AHellosChallengeAndAnswerAreSigned)
{
    PartyMessage message = hello(false);
    message.challenge = 0x1111'2222'3333'4444;
    message.answers = 0x5555'6666'7777'8888;
    const Bytes plain = *encodePartyPlaintext(message, signer(1));
    ASSERT_TRUE(parsePartyPlaintext(plain).ok());
    // Past the header, the nickname "철수" and the Hello's flags.
    const std::size_t challengeAt = kSenderAt + 32 + 4 + 8 + 1 + 6 + 1;
    ASSERT_EQ(plain[challengeAt], 0x44);
    ASSERT_EQ(plain[challengeAt + 8], 0x88);
    for (const std::size_t at : {challengeAt, challengeAt + 7, challengeAt + 8, challengeAt + 15}) {
        Bytes changed = plain;
        changed[at] ^= 0x01;
        EXPECT_EQ(parsePartyPlaintext(changed).error, E::BadSignature) << at;
    }
}

TEST(PartyCodecTest, AMessageInAnotherMembersNameIsNotEvenSealed)
{
    PartyMessage message = operationMessage();
    message.sender = senderId(2);
    EXPECT_FALSE(encodePartyPlaintext(message, signer(1)));
    EXPECT_FALSE(sealPartyMessage(partyKey(), signer(1), message));
    EXPECT_TRUE(sealPartyMessage(partyKey(), signer(2), message));
}

TEST(PartyCodecTest, TheSizeComesBeforeAnythingElse)
{
    const PartyKey key = partyKey();
    EXPECT_EQ(openPartyMessage(key, Bytes(kPartyMaxPayloadBytes, 1)).error, E::TooLarge);
    EXPECT_EQ(openPartyMessage(key, Bytes(1 << 20, 1)).error, E::TooLarge);
    EXPECT_EQ(openPartyMessage(key, Bytes(kPartySealedBytes + 1, 1)).error, E::TooLarge);
    EXPECT_EQ(openPartyMessage(key, Bytes(kPartySealedBytes - 1, 1)).error, E::TooShort);
    EXPECT_EQ(openPartyMessage(key, Bytes{}).error, E::TooShort);
    EXPECT_EQ(openPartyMessage(key, Bytes(kPartySealedBytes, 2)).error, E::UnknownFormat);
    EXPECT_EQ(openPartyMessage(key, Bytes(kPartySealedBytes, 1)).error, E::AnotherParty);
}

TEST(PartyCodecTest, ErrorNamesAreFixedAndDistinct)
{
    std::set<std::string> names;
    for (int i = 0; i < kPartyDecodeErrorCount; ++i)
        names.insert(partyDecodeErrorName(PartyDecodeError(i)));
    EXPECT_EQ(names.size(), std::size_t(kPartyDecodeErrorCount));
    EXPECT_STREQ(partyDecodeErrorName(PartyDecodeError::AnotherParty), "AnotherParty");
    EXPECT_STREQ(partyDecodeErrorName(PartyDecodeError(200)), "Unknown");
}

TEST(PartyCodecTest, BoardFiguresComeFromTheBoards)
{
    EXPECT_EQ(partySlotCount(PartyBoard::Hyulpoong), 9);
    EXPECT_EQ(partySlotCount(PartyBoard::Buyodo), 6);
    EXPECT_EQ(partyLongestRespawnSeconds(PartyBoard::Hyulpoong), 899);
    EXPECT_EQ(partyLongestRespawnSeconds(PartyBoard::Buyodo), 1020);
    EXPECT_EQ(partyTopic("p", PartyMessageKind::Operation), "p/op");
    EXPECT_EQ(partyTopic("p", PartyMessageKind::BoardState, PartyBoard::Buyodo), "p/state/2");
    EXPECT_EQ(partyTopic("p", PartyMessageKind::Leave), "p/presence");
}

} // namespace
} // namespace vek
