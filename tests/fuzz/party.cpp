// Any bytes as a party payload. The first byte picks how the rest is read:
//   0  a sealed payload, as the broker delivers it: it opens only if it is a seal of the fuzz key signed
//      by the fuzz member (the seeds are), and what opens keeps every rule and seals again to the same
//      message;
//   1  a plain message: what parses is the only encoding of what it reads (written back byte for byte)
//      and keeps every rule; what does not parse leaves nothing behind;
//   2  the body of a plain message, put in the fuzz member's name and signed by it (a signature is no
//      thing a fuzzer finds), that parses, sealed and handed to a member's inbox (live or retained, at a
//      moment near its clock reading, both from the input), after a Hello of the fuzz member that
//      answers the inbox's challenge where its counter leaves room for one, and on to the boards' merge:
//      what comes out has keys of its board and times within the bounds the schema promises.

#include "core/party/PartyCodec.h"
#include "core/party/PartyInbox.h"
#include "core/party/PartyMerge.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

const vek::PartyKey& fuzzKey()
{
    static const vek::PartyKey key = [] {
        std::array<std::uint8_t, vek::PartyKey::kSize> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(0xF0 ^ i);
        return *vek::PartyKey::fromBytes(bytes);
    }();
    return key;
}

const vek::PartySigningKey& fuzzSigner()
{
    static const vek::PartySigningKey signer =
        vek::PartySigningKey::fromSeed(std::array<std::uint8_t, vek::PartySigningKey::kSeedBytes>{0xF1});
    return signer;
}

void openSealed(std::span<const std::uint8_t> payload)
{
    const vek::PartyDecoded opened = vek::openPartyMessage(fuzzKey(), payload);
    if (!opened.ok()) {
        FUZZ_CHECK(opened.message == vek::PartyMessage{});
        return;
    }
    FUZZ_CHECK(payload.size() <= vek::kPartyMaxPayloadBytes);
    FUZZ_CHECK(vek::checkPartyMessage(opened.message) == vek::PartyDecodeError::None);
    FUZZ_CHECK(opened.message.sender == fuzzSigner().id());
    const auto again = vek::sealPartyMessage(fuzzKey(), fuzzSigner(), opened.message);
    FUZZ_CHECK(again && again->size() == payload.size());
    FUZZ_CHECK(vek::openPartyMessage(fuzzKey(), *again).message == opened.message);
}

void parsePlain(std::span<const std::uint8_t> plain)
{
    const vek::PartyDecoded parsed = vek::parsePartyPlaintext(plain);
    if (!parsed.ok()) {
        FUZZ_CHECK(parsed.message == vek::PartyMessage{});
        FUZZ_CHECK(vek::partyDecodeErrorName(parsed.error)[0] != '\0');
        return;
    }
    FUZZ_CHECK(vek::checkPartyMessage(parsed.message) == vek::PartyDecodeError::None);
    // Only the fuzz member's signature is there to be found (the seeds carry it).
    FUZZ_CHECK(parsed.message.sender == fuzzSigner().id());
    const auto encoded = vek::encodePartyPlaintext(parsed.message, fuzzSigner());
    FUZZ_CHECK(encoded && std::equal(encoded->begin(), encoded->end(), plain.begin(), plain.end()));
    const auto sealed = vek::sealPartyMessage(fuzzKey(), fuzzSigner(), parsed.message);
    FUZZ_CHECK(sealed && sealed->size() <= vek::kPartyMaxPayloadBytes);
}

void checkReports(const vek::PartyBoardReports& reports, std::int64_t receivedAt)
{
    const int slotCount = vek::partySlotCount(reports.board);
    for (const vek::PartySlotReport& slot : reports.slots) {
        FUZZ_CHECK(slot.key >= 1 && slot.key <= slotCount);
        // Placed at or before its arrival, and no earlier than the oldest a message may be.
        const std::int64_t earliest = receivedAt - vek::PartyInbox::kMaxLiveDelayMs - vek::kPartyMaxDoneAgoMs;
        FUZZ_CHECK(slot.doneAtMs <= receivedAt && slot.doneAtMs >= earliest);
        if (slot.state.running)
            FUZZ_CHECK(slot.state.dueAtMs <= receivedAt + vek::partyMaxRemainingMs(reports.board));
        else
            FUZZ_CHECK(slot.state.dueAtMs == 0);
    }
}

void throughInbox(std::span<const std::uint8_t> body, std::uint8_t how)
{
    constexpr std::size_t kSenderAt = 2;
    const vek::PartySenderId& id = fuzzSigner().id();
    if (body.size() < kSenderAt + id.size())
        return;
    std::vector<std::uint8_t> plain(body.begin(), body.end());
    std::copy(id.begin(), id.end(), plain.begin() + kSenderAt);
    const vek::PartySignature signature = fuzzSigner().sign(plain);
    plain.insert(plain.end(), signature.begin(), signature.end());
    const vek::PartyDecoded parsed = vek::parsePartyPlaintext(plain);
    if (!parsed.ok())
        return;
    const vek::PartyMessage& m = parsed.message;
    const auto sealed = vek::sealPartyMessage(fuzzKey(), fuzzSigner(), m);
    FUZZ_CHECK(sealed.has_value());

    vek::PartySenderId self{};
    self.fill(9);
    vek::PartyInbox inbox(fuzzKey(), self);
    vek::PartyMerge hyulpoong(vek::PartyBoard::Hyulpoong, self);
    vek::PartyMerge buyodo(vek::PartyBoard::Buyodo, self);
    const bool retained = (how & 1) != 0;
    // Arrives up to two days either side of its clock reading, in steps of 97 minutes.
    const std::int64_t receivedAt = m.sentAtMs + (std::int64_t(how >> 1) - 64) * 97 * 60'000;
    if (m.counter > 1 && m.sentAtMs > vek::kPartyMinClockMs + 1000) {
        vek::PartyMessage hello;
        hello.kind = vek::PartyMessageKind::Hello;
        hello.sender = m.sender;
        hello.counter = m.counter - 1;
        hello.sentAtMs = m.sentAtMs - 1000;
        hello.nickname = m.nickname;
        hello.answers = inbox.issueChallenge(receivedAt - 1000);
        const auto sealedHello = vek::sealPartyMessage(fuzzKey(), fuzzSigner(), hello);
        FUZZ_CHECK(sealedHello.has_value());
        inbox.receive(*sealedHello, false, receivedAt - 1000);
    }
    for (int round = 0; round < 2; ++round) {
        const vek::PartyInboxResult result = inbox.receive(*sealed, retained, receivedAt + round);
        FUZZ_CHECK(round == 0 || result.verdict != vek::PartyVerdict::Accepted);
        FUZZ_CHECK(result.boards.empty() || result.verdict == vek::PartyVerdict::Accepted);
        FUZZ_CHECK(vek::partyVerdictName(result.verdict)[0] != '\0');
        for (const vek::PartyBoardReports& reports : result.boards) {
            checkReports(reports, receivedAt);
            (reports.board == vek::PartyBoard::Hyulpoong ? hyulpoong : buyodo).applyRemote(reports);
        }
    }
    FUZZ_CHECK(hyulpoong.snapshot().size() <= 9 && buyodo.snapshot().size() <= 6);
    FUZZ_CHECK(!hyulpoong.hasUnsent() && !buyodo.hasUnsent());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        openSealed(rest);
        break;
    case 1:
        parsePlain(rest);
        break;
    default:
        if (!rest.empty())
            throughInbox(rest.subspan(1), rest[0]);
        break;
    }
    return 0;
}
