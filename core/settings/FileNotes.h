#pragma once

#include "core/settings/CGeneralINI.h"

#include <string>

namespace vek {

// The sentences that tell the player, in Korean (UTF-8), why a file the overlay keeps between runs was
// not read or not written and what the overlay does instead: the settings file (CPreference) and the
// session file (SessionKeeper). They are written here only, so the two files speak alike and a
// wording is changed in one place. Each is one line; empty where there is nothing to tell.
class FileNotes final
{
public:
    using Status = CGeneralINI::Status;

    FileNotes() = delete;

    // Why the settings file was not read, and that the defaults are in use; empty after Ok and Missing.
    static std::string settingsNotLoaded(Status status);
    // Why the settings were not saved; empty after Ok and Missing.
    static std::string settingsNotSaved(Status status);

    // Why a session file that could not be read or is no regular file is left alone; the timers are
    // then kept for this run only. Empty after Ok and Missing.
    static std::string sessionLeftAlone(Status status);
    // A regular session file that was not a whole session: moved aside under `asideName` (its last
    // part), or, when `asideName` is empty, left alone because it could not be moved.
    static std::string sessionKeptAside(const std::string& asideName);
    // Why the session was not saved; empty after a write that succeeded.
    static std::string sessionNotSaved(const CGeneralINI::WriteOutcome& outcome);

    // Why a write did not happen, in a few words ("디스크가 가득 찼습니다"). Empty for Ok.
    static std::string reasonText(const CGeneralINI::WriteOutcome& outcome);
};

} // namespace vek
