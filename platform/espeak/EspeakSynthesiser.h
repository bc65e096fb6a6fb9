#pragma once

#include "core/voice/VoiceSynthesiser.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vek {

// Speech from eSpeak NG's library, in-process: the text rendered with its Korean voice into 16-bit
// mono PCM at the engine's rate (22050 Hz), handed back through its synthesis callback
// (AUDIO_OUTPUT_SYNCHRONOUS: nothing is played by the engine and it starts no thread of its own).
//
// eSpeak NG keeps one engine per process and allows one thread: at most one of these exists at a
// time (create() gives null while another does), and it must be made, used and destroyed on one
// thread. The voice worker does all three on "voice". While it exists the engine also runs a thread of
// its own (its command queue, idle in this mode), which takes the name of the thread that made it.
//
// The engine starts once per process: destroying this ends it, and create() refuses afterwards.
// eSpeak NG 1.51 hangs in espeak_Terminate once it has been started again after an end, so it is
// never started again. The voice needs it once: the worker keeps the names it rendered and lets the
// engine go when it has rendered every one.
class EspeakSynthesiser final : public VoiceSynthesiser
{
public:
    struct Settings
    {
        std::string voice = "ko";
        // Words per minute. The engine's usual 175 runs Korean syllables together; a little slower
        // keeps each name clear over the game's own sound.
        int rate = 150;
        int pitch = 50; // 0 to 100, the engine's own default
    };

    // null when the engine, its data or the voice cannot be loaded, when another one exists or the
    // engine has ended in this process; `why` then says which.
    static std::unique_ptr<EspeakSynthesiser> create(const Settings& settings, std::string* why = nullptr);
    static std::unique_ptr<EspeakSynthesiser> create() { return create(Settings{}); }
    ~EspeakSynthesiser() override;
    EspeakSynthesiser(const EspeakSynthesiser&) = delete;
    EspeakSynthesiser& operator=(const EspeakSynthesiser&) = delete;

    std::optional<PcmWave> render(std::string_view text) override;

    // False once the engine has ended in this process, and while one of these exists.
    static bool canStart();

    int sampleRate() const { return m_sampleRate; }

private:
    explicit EspeakSynthesiser(int sampleRate) : m_sampleRate(sampleRate) {}

    const int m_sampleRate;
};

} // namespace vek
