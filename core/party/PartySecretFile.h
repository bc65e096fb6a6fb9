#pragma once

#include "core/party/PartyKey.h"
#include "core/settings/CGeneralINI.h"

#include <optional>
#include <string>

namespace vek {

// What the party needs kept that must not be in the settings file: the party's derived key (never the
// passphrase it came from), the party name it was derived for (so a changed name asks for the passphrase
// again), and the broker's password, which the broker needs in the clear.
struct PartySecrets
{
    std::optional<PartyKey> key;
    std::string keyPartyName; // the name the key was derived with
    std::string brokerPassword;
};

// The file "Vek Party Key" beside the settings file, readable and writable by its owner only (0600),
// replaced whole and never written through a symbolic link, with CGeneralINI's rules. One of the
// player's found readable by others is made 0600 as it is loaded, with everything it holds.
//
//   vekparty-secrets 1
//   key <64 hex digits>
//   name <the party name's bytes in hex>
//   broker-password <the password's bytes in hex>
//
// Lines may come in any order; a file with anything else in it is not ours. Nothing of it is ever
// logged; the buffers that held its text are wiped.
class PartySecretFile
{
public:
    static constexpr const char* kFileName = "Vek Party Key";

    enum class Status
    {
        Ok,
        Missing,
        NotOurs,   // a regular file that is not such a file: replaced by the next save, which the note says
        LeftAlone, // a link, something other than a file, or unreadable: never replaced
    };
    struct Loaded
    {
        Status status = Status::Missing;
        PartySecrets secrets;
        // The file can still be read by others: load() itself makes one that is too open its owner's
        // alone, so this is one whose mode the player may not change.
        bool tooOpen = false;
        // One sentence for the player when the file was there but not used; empty otherwise.
        std::string note;
    };

    static Loaded load(const std::string& path);
    // Replaces the file; a link or anything but a regular file in its place is left alone.
    static CGeneralINI::WriteOutcome save(const std::string& path, const PartySecrets& secrets);
    // Removes the file when the party has nothing to keep (no key, no password); a link is left.
    static bool remove(const std::string& path);

    static std::string encode(const PartySecrets& secrets);
    static std::optional<PartySecrets> decode(std::string_view text);
};

} // namespace vek
