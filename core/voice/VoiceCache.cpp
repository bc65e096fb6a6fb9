#include "core/voice/VoiceCache.h"

#include "core/voice/VoicePcm.h"
#include "core/voice/VoicePhrase.h"

#include <vector>

namespace vek {

namespace {

bool inRange(int piece)
{
    return piece >= 0 && piece < kVoicePieceCount;
}

} // namespace

void VoiceCache::setSynthesised(int piece, std::shared_ptr<const PcmWave> speech)
{
    if (!inRange(piece))
        return;
    const std::lock_guard lock(m_mutex);
    m_synthesised[std::size_t(piece)].swap(speech);
    // The old wave, if any, goes with `speech` outside the lock.
}

void VoiceCache::setRecorded(int piece, std::shared_ptr<const PcmWave> speech)
{
    if (!inRange(piece))
        return;
    const std::lock_guard lock(m_mutex);
    m_recorded[std::size_t(piece)].swap(speech);
}

std::shared_ptr<const PcmWave> VoiceCache::piece(int piece) const
{
    if (!inRange(piece))
        return nullptr;
    const std::lock_guard lock(m_mutex);
    const std::size_t i = std::size_t(piece);
    return m_recorded[i] ? m_recorded[i] : m_synthesised[i];
}

bool VoiceCache::hasSynthesised(int piece) const
{
    const std::lock_guard lock(m_mutex);
    return inRange(piece) && m_synthesised[std::size_t(piece)];
}

bool VoiceCache::hasRecorded(int piece) const
{
    const std::lock_guard lock(m_mutex);
    return inRange(piece) && m_recorded[std::size_t(piece)];
}

std::shared_ptr<const PcmWave> VoiceCache::utterance(VoiceBoard board, VoiceSlotMask slots) const
{
    const VoiceBoardSlots part{board, slots};
    return utterance(std::span(&part, 1));
}

std::shared_ptr<const PcmWave> VoiceCache::utterance(std::span<const VoiceBoardSlots> parts) const
{
    std::vector<int> pieces;
    for (const VoiceBoardSlots& part : parts)
        for (int index : voiceSlotIndexes(part.board, part.slots))
            pieces.push_back(voicePieceOf(part.board, index));
    if (pieces.empty())
        return nullptr;
    // One look under the lock: the pieces as they were at one moment.
    std::vector<std::shared_ptr<const PcmWave>> names;
    std::shared_ptr<const PcmWave> suffix;
    names.reserve(pieces.size());
    {
        const std::lock_guard lock(m_mutex);
        const auto take = [this](int piece) {
            const std::size_t i = std::size_t(piece);
            return m_recorded[i] ? m_recorded[i] : m_synthesised[i];
        };
        for (int piece : pieces)
            names.push_back(take(piece));
        suffix = take(kSuffixPiece);
    }
    for (const auto& name : names)
        if (!name)
            return nullptr;
    if (!suffix)
        return nullptr;

    auto speech = std::make_shared<PcmWave>();
    speech->channels = 1;
    speech->sampleRate = kVoiceRate;
    speech->bitsPerSample = 16;
    std::size_t bytes = suffix->samples.size();
    for (const auto& name : names)
        bytes += name->samples.size();
    const auto pauses = kNamePause * std::int64_t(names.size() - 1) + kSuffixPause;
    speech->samples.reserve(bytes + std::size_t(pauses.count() * kVoiceRate / 1000 + 1) * 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            appendSilence(*speech, kNamePause);
        appendPcm(*speech, *names[i]);
    }
    appendSilence(*speech, kSuffixPause);
    appendPcm(*speech, *suffix);
    return speech;
}

std::size_t VoiceCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const auto* set : {&m_synthesised, &m_recorded})
        for (const auto& wave : *set)
            if (wave)
                total += wave->samples.capacity();
    return total;
}

} // namespace vek
