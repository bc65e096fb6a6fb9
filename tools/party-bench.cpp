// Measures the party's core on this machine and prints one line per figure:
//   vek-party-bench [rounds]
// Build it without sanitizers (a Release build) for figures worth quoting.
#include "core/party/PartyCodec.h"
#include "core/party/PartyInbox.h"
#include "core/party/PartyMerge.h"
#include "core/party/PartySender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kNow = 1'767'225'600'000;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void deriveTimes()
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        std::string passphrase = "hunter2 밤새";
        const auto start = Clock::now();
        const auto key = vek::PartyKey::derive("혈풍 길드", passphrase);
        ms.push_back(microsecondsSince(start) / 1000);
        if (!key)
            std::exit(1);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("key derivation (Argon2id, ops %llu, %zu MiB): median %.0f ms, min %.0f, max %.0f (5 runs)\n",
                vek::PartyKey::kOpsLimit, vek::PartyKey::kMemLimit >> 20, ms[2], ms[0], ms[4]);
}

struct Kind
{
    const char* name;
    Bytes sealed;
    const vek::PartySigningKey* signer; // its sender's
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    deriveTimes();

    const vek::PartyKey key = *vek::PartyKey::fromBytes(std::array<std::uint8_t, 32>{1, 2, 3});
    const vek::PartySigningKey loudKey = vek::PartySigningKey::generate();
    const vek::PartySigningKey quietKey = vek::PartySigningKey::generate();
    vek::PartySender sender(key, "가나다라마바사아자차카타파하거너", loudKey);
    vek::PartySender quiet(key, "", quietKey);
    std::vector<vek::PartySlotReport> all;
    for (int k = 1; k <= 9; ++k)
        all.push_back({k, {true, kNow + k * 60'000, false, -10}, kNow - k * 1000});
    const std::vector<vek::PartySlotReport> one = {{3, {true, kNow + 419'000, false, 0}, kNow}};
    const std::vector<Kind> kinds = {
        {"hello, empty nickname", quiet.sealHello(true, kNow), &quietKey},
        {"leave, empty nickname", quiet.sealLeave(kNow), &quietKey},
        {"operation of 1 slot, empty nickname",
         quiet.sealReports(vek::PartyMessageKind::Operation, vek::PartyBoard::Hyulpoong, one, kNow),
         &quietKey},
        {"whole 혈풍사막 state, empty nickname",
         quiet.sealReports(vek::PartyMessageKind::BoardState, vek::PartyBoard::Hyulpoong, all, kNow),
         &quietKey},
        {"whole 혈풍사막 state, 48-byte nickname",
         sender.sealReports(vek::PartyMessageKind::BoardState, vek::PartyBoard::Hyulpoong, all, kNow),
         &loudKey},
    };
    for (const Kind& kind : kinds) {
        const vek::PartyMessage message = vek::openPartyMessage(key, kind.sealed).message;
        auto start = Clock::now();
        std::size_t sink = 0;
        for (int i = 0; i < rounds; ++i)
            sink += vek::sealPartyMessage(key, *kind.signer, message)->size();
        const double seal = microsecondsSince(start) / rounds;
        start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            sink += std::size_t(vek::openPartyMessage(key, kind.sealed).ok());
        const double open = microsecondsSince(start) / rounds;
        std::printf("%-40s %3zu bytes  seal %.2f us  open %.2f us%s\n", kind.name, kind.sealed.size(), seal,
                    open, sink ? "" : " ");
    }

    // The inbox and a merge per payload: an operation of a new counter each, and a stranger's payload.
    std::vector<Bytes> operations;
    vek::PartySender member(key, "철수");
    vek::PartyInbox inbox(key, sender.id());
    // The member is heard: its Hello answers the inbox's challenge.
    inbox.receive(member.sealHello(false, kNow - 1000, 0, inbox.issueChallenge(kNow - 1000)), false,
                  kNow - 960);
    for (int i = 0; i < rounds; ++i)
        operations.push_back(member.sealReports(vek::PartyMessageKind::Operation, vek::PartyBoard::Hyulpoong,
                                                one, kNow + i * 250));
    vek::PartyMerge merge(vek::PartyBoard::Hyulpoong, sender.id());
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        for (const auto& reports :
             inbox.receive(operations[std::size_t(i)], false, kNow + i * 250 + 40).boards)
            merge.applyRemote(reports);
    }
    const double accepted = microsecondsSince(start) / rounds;
    const Bytes stranger =
        vek::PartySender(*vek::PartyKey::fromBytes(std::array<std::uint8_t, 32>{9}), "x")
            .sealReports(vek::PartyMessageKind::Operation, vek::PartyBoard::Hyulpoong, one, kNow);
    const std::string text = "{\"slot\": 3, \"due\": \"now\"} and some more text to make it longer";
    const Bytes garbage(text.begin(), text.end());
    start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        inbox.receive(i % 2 ? stranger : garbage, false, kNow);
    const double dropped = microsecondsSince(start) / rounds;
    std::printf("inbox + merge, accepted operation: %.2f us; stranger's or garbage payload dropped: %.2f us\n"
                "(accepted %llu, another party %llu, undecodable %llu)\n",
                accepted, dropped, (unsigned long long)inbox.count(vek::PartyVerdict::Accepted),
                (unsigned long long)inbox.count(vek::PartyVerdict::AnotherParty),
                (unsigned long long)inbox.count(vek::PartyVerdict::Undecodable));
    return 0;
}
