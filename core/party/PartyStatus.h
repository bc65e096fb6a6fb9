#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// What the party's status line says, as facts: made by the connection (on the party thread) and by the
// program before there is one, turned into the line by partyStatusText().
struct PartyStatus
{
    enum class State : std::uint8_t
    {
        Off,             // sharing is off
        NeedsSettings,   // no broker, party name or passphrase yet
        BadAddress,      // the broker's address is none of the forms BrokerAddress reads
        NeedsPassphrase, // a party name without the key of that name: its passphrase is wanted
        DerivingKey,     // the passphrase is turned into the key
        Connecting,
        LookingUp, // the broker's name is being looked up (the name service may take its time)
        Connected,
        Retrying, // the last attempt failed (`problem` says how), the next comes in `retryInSeconds`
    };

    State state = State::Off;
    std::string broker;       // "host:port"
    bool unencrypted = false; // mqtt://: the messages are sealed, the wire is not
    // The other members here, by nickname (checked ones; an empty one is a member without a name).
    std::vector<std::string> members;
    // Members here whose clock is a minute or more off ours (PartyMember::clockOffsetMs): they are heard
    // all the same, and the line says so, since a player may want to set that clock right.
    struct Clock
    {
        std::string nickname;
        int aheadMinutes = 0; // rounded; negative: behind

        bool operator==(const Clock&) const = default;
    };
    std::vector<Clock> clocks;
    // Why the last attempt failed, in a few words of ours (never text received from the network).
    std::string problem;
    int retryInSeconds = 0;
    int attempts = 0; // attempts that failed in a row

    bool operator==(const PartyStatus&) const = default;
};

// "파티: ...", one line for the player (Korean, UTF-8).
std::string partyStatusText(const PartyStatus& status);
// The entry of `clocks` for a member whose clock is `offsetMs` ahead of ours; empty within a minute.
std::optional<PartyStatus::Clock> partyClockOff(const std::string& nickname, std::int64_t offsetMs);

} // namespace vek
