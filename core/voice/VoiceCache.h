#pragma once

#include "core/sounds/PcmWave.h"
#include "core/voice/VoicePiece.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

namespace vek {

// The speech of every piece (see voicePieces()), ready to be joined into announcements: what the
// synthesiser rendered, and the player's recordings, which take precedence. All voice PCM, trimmed.
//
// Threads: the voice worker writes it, the announcer reads it; every call is safe from any thread.
// Pieces are held as shared, unchangeable waves: a reader keeps what it took even when the writer
// replaces it meanwhile, and the lock is held only to copy pointers.
class VoiceCache
{
public:
    // Pauses in an announcement: after a name followed by another (the comma), and before the ending.
    static constexpr std::chrono::milliseconds kNamePause{220};
    static constexpr std::chrono::milliseconds kSuffixPause{120};

    // null clears it.
    void setSynthesised(int piece, std::shared_ptr<const PcmWave> speech);
    void setRecorded(int piece, std::shared_ptr<const PcmWave> speech);

    // The recording where there is one, else the synthesised speech; null for neither.
    std::shared_ptr<const PcmWave> piece(int piece) const;
    bool hasSynthesised(int piece) const;
    bool hasRecorded(int piece) const;

    // The speech of one announcement: the set's names in board order with kNamePause between them, then
    // kSuffixPause and the ending (see voicePhrase). null when the set names none of the board's slots
    // or a piece it needs is missing.
    std::shared_ptr<const PcmWave> utterance(VoiceBoard board, VoiceSlotMask slots) const;
    // The same for several sets, said as one announcement: every part's names, parts in the order given,
    // each in board order, all with kNamePause between them, then the ending once. null when the parts
    // name no slot or a piece any of them needs is missing.
    std::shared_ptr<const PcmWave> utterance(std::span<const VoiceBoardSlots> parts) const;

    // Bytes of PCM held, synthesised and recorded.
    std::size_t bytes() const;

private:
    mutable std::mutex m_mutex;
    std::array<std::shared_ptr<const PcmWave>, kVoicePieceCount> m_synthesised;
    std::array<std::shared_ptr<const PcmWave>, kVoicePieceCount> m_recorded;
};

} // namespace vek
