#pragma once

#include <string>

namespace vek {

// The party's options as the settings page keeps them: what the settings file holds of them.
struct PartyOptions
{
    std::string broker; // the broker's address as typed; a password in it is taken out by the port
    std::string name;   // the party's name
    std::string nickname;

    bool operator==(const PartyOptions&) const = default;
};

// What the settings page asks of the party: its option calls, made while the page starts and whenever the
// player changes them, on the UI thread. The page owns this port; the shell implements it and tells the
// page the status line and the events back (CDlgHelp::SetPartyStatus, SetPartyEvents).
class PartyPort
{
public:
    virtual ~PartyPort() = default;

    // "파티 공유": ticking joins at once, unticking leaves.
    virtual void setPartySharing(bool on) = 0;
    // The "파티" dialog's fields, applied. A passphrase given makes the party's key (away from the UI
    // thread) and is wiped by the call; an empty one keeps the key made before for the same party name.
    // Returns the broker's address as the field and the settings file keep it: without a password.
    virtual std::string setPartyOptions(const PartyOptions& options, std::string& passphrase) = 0;
    // Whether a key is kept for this party name (the passphrase field may stay empty).
    virtual bool hasPartyKey(const std::string& name) const = 0;
    // "설정 저장": the key and the broker's password go to their own file, for the player alone.
    virtual void saveParty() = 0;
};

} // namespace vek
