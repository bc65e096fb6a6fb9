#pragma once

#include "core/settings/CGeneralINI.h"
#include "core/sounds/PcmWave.h"

#include <cstddef>
#include <string>

namespace vek {

// What became of one file the player put in the voice folder.
enum class VoiceFileStatus
{
    Ok,             // used: it replaces its piece's synthesised speech
    Missing,        // gone before it could be read
    NotRegularFile, // a folder, a FIFO, a device or a socket
    Link,           // a symbolic link, whatever it leads to: never followed
    TooLarge,       // more than VoiceRecording::kMaxFileBytes
    Unreadable,     // there, but it could not be read
    NotPcmWave,     // not a RIFF wave of uncompressed 8- or 16-bit PCM, or cut short
    TooLong,        // plays more than VoiceRecording::kMaxSeconds
    Silent,         // nothing in it is louder than silence
    NotWaveName,    // named after a piece, but not "….wav"
    UnknownName,    // a "….wav" named after no piece
    Duplicate       // another file for the same piece came first
};

// One sentence for the settings page saying why a file is not used; empty for Ok.
const char* voiceFileStatusText(VoiceFileStatus status);

struct VoiceFileResult
{
    VoiceFileStatus status = VoiceFileStatus::Ok;
    PcmWave speech; // when Ok: the recording as voice PCM, its silent ends trimmed
};

// A recording of the player's own that replaces a piece of synthesised speech.
//
// The file is read under the rules of the settings file (CGeneralINI::ReadFile, links refused): only a
// regular file of at most kMaxFileBytes is opened, and its type and size are looked at first, so a FIFO,
// a device, a folder or a huge file never blocks or stalls the reader. A symbolic link is never
// followed, whatever it leads to: the file is opened with O_NOFOLLOW and without waiting, and what was
// opened is looked at again (fstat), so a name that became a link or a FIFO meanwhile is refused too. A
// file that grows while it is read is cut off at the limit and refused. Its content goes through the same
// decoding as the alarm waves (PcmWave::decode), which takes nothing but uncompressed 8- or 16-bit PCM whose
// chunks lie wholly inside the file.
class VoiceRecording
{
public:
    // Five seconds of 48 kHz stereo 16-bit PCM (960,044 bytes with its header) still fit.
    static constexpr std::size_t kMaxFileBytes = CGeneralINI::kMaxFileSize;
    static constexpr double kMaxSeconds = 5.0;

    static VoiceFileResult read(const std::string& path);
    // The checks after the file is read: decoding, length, and speech above silence.
    static VoiceFileResult decode(const unsigned char* bytes, std::size_t size);
};

} // namespace vek
