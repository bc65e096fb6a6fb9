// Any bytes as a recording in the voice folder. Reading never fails in a way but a status: a recording
// that is used is voice PCM of at most five seconds that is not silent, and a wave that decodes is
// written and read back as it was. A file name of the same bytes composes to a fixed point.

#include "core/voice/VoiceFolder.h"
#include "core/voice/VoicePcm.h"
#include "core/voice/VoiceRecording.h"
#include "tests/fuzz/FuzzCheck.h"

#include <chrono>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs would test the size limit rather than the decoding; the unit tests cover that.
    if (size > vek::VoiceRecording::kMaxFileBytes / 8)
        return 0;
    const vek::VoiceFileResult result = vek::VoiceRecording::decode(data, size);
    const std::optional<vek::PcmWave> wave = vek::PcmWave::decode(data, size);
    FUZZ_CHECK(wave.has_value() == (result.status != vek::VoiceFileStatus::NotPcmWave));
    if (wave) {
        const std::vector<unsigned char> riff = wave->encode();
        const std::optional<vek::PcmWave> back = vek::PcmWave::decode(riff.data(), riff.size());
        FUZZ_CHECK(back && back->samples == wave->samples && back->sampleRate == wave->sampleRate &&
                   back->channels == wave->channels && back->bitsPerSample == wave->bitsPerSample);
    }
    if (result.status == vek::VoiceFileStatus::Ok) {
        FUZZ_CHECK(vek::isVoicePcm(result.speech));
        FUZZ_CHECK(!result.speech.samples.empty() && result.speech.samples.size() % 2 == 0);
        FUZZ_CHECK(result.speech.seconds() <= vek::VoiceRecording::kMaxSeconds + 0.001);
        // The attention part of an announcement may be any wave too: the sound is as long as said.
        using std::chrono::milliseconds;
        const std::size_t frames = wave->samples.size() / std::size_t(wave->bytesPerFrame());
        const vek::PcmWave sound = vek::spokenSound(&*wave, milliseconds(500), result.speech);
        FUZZ_CHECK(vek::pcmLength(sound) ==
                   vek::spokenLength(frames, wave->sampleRate, milliseconds(500), result.speech));
    } else {
        FUZZ_CHECK(result.speech.samples.empty());
    }

    const std::string_view name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
    const std::string composed = vek::VoiceFolder::composeHangul(name);
    FUZZ_CHECK(composed.size() <= name.size());
    FUZZ_CHECK(vek::VoiceFolder::composeHangul(composed) == composed);
    return 0;
}
