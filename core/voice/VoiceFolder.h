#pragma once

#include "core/voice/VoicePiece.h"
#include "core/voice/VoiceRecording.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// One file of the voice folder that was looked at: used (Ok) or left aside, and why.
struct VoiceFileNote
{
    std::string fileName;
    VoiceFileStatus status = VoiceFileStatus::Ok;
};

// What the voice folder holds: the player's recordings by piece (see voicePieces()), and a note for
// every file looked at, in the order of their names.
struct VoiceFolderScan
{
    std::string folder;
    bool found = false; // a folder is there (and could be opened)
    std::array<std::optional<PcmWave>, kVoicePieceCount> recordings;
    std::vector<VoiceFileNote> notes;
};

// The folder of the player's recordings: a file named after a piece, "<name>.wav" ("무막 옆 사갈.wav",
// "십 초 전.wav"; see VoicePiece::fileName), replaces that piece's synthesised speech.
//
// Scanning looks at the folder's entries only by name; only the files named after a piece are
// read (VoiceRecording::read), each at most once, and other ".wav" files are noted by name. Names are
// compared after composing decomposed Hangul (as some systems write file names) and the ending
// without regard to case. Where two files name the same piece, the first in name order that reads
// well is used. At most kMaxEntries entries and kMaxNotes notes, so an odd folder cannot stall it.
class VoiceFolder
{
public:
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::size_t kMaxNotes = 32;

    // $XDG_DATA_HOME/vekdozov2/voice, or ~/.local/share/vekdozov2/voice when that is unset or not an
    // absolute path; empty without a home folder either. Arguments may be null.
    static std::string path(const char* dataHome, const char* home);
    // path() of this process's environment.
    static std::string standardPath();

    static VoiceFolderScan scan(const std::string& folder);

    // Hangul syllables written as their letters (U+1100 ...) composed into syllables (U+AC00 ...),
    // as Unicode's composed form has them; anything else, and text that is not UTF-8, is left as it is.
    static std::string composeHangul(std::string_view text);
};

} // namespace vek
