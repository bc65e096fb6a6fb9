#include "platform/espeak/EspeakSynthesiser.h"

#include <atomic>
#include <cstdint>
#include <espeak-ng/speak_lib.h>
#include <string>
#include <vector>

namespace vek {

namespace {

// The one engine of the process: never started, running (one synthesiser holds it), or ended.
enum class Engine
{
    Unused,
    Running,
    Ended
};
std::atomic<Engine> g_engine{Engine::Unused};

// Longest text rendered, and most speech kept of it: names are a few syllables.
constexpr std::size_t kMaxTextBytes = 1024;
constexpr std::size_t kMaxSamples = std::size_t(30) * 22050;

struct Collected
{
    std::vector<std::int16_t> samples;
    bool cutOff = false;
};

// Called by the engine on the rendering thread, within espeak_Synth, with the samples made so far.
int onSamples(short* wav, int count, espeak_EVENT* events)
{
    if (wav == nullptr || count <= 0 || events == nullptr)
        return 0;
    auto* collected = static_cast<Collected*>(events->user_data);
    if (collected == nullptr)
        return 0;
    if (collected->samples.size() + std::size_t(count) > kMaxSamples) {
        collected->cutOff = true;
        return 1; // stop
    }
    collected->samples.insert(collected->samples.end(), wav, wav + count);
    return 0;
}

} // namespace

std::unique_ptr<EspeakSynthesiser> EspeakSynthesiser::create(const Settings& settings, std::string* why)
{
    const auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return nullptr;
    };
    Engine unused = Engine::Unused;
    if (!g_engine.compare_exchange_strong(unused, Engine::Running))
        return fail(unused == Engine::Running
                        ? "eSpeak NG is in use already"
                        : "eSpeak NG has ended in this process and does not start again");
    // DONT_EXIT: without its data the library would otherwise end the whole process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        g_engine = Engine::Unused;
        return fail("eSpeak NG could not be started (is espeak-ng-data installed?)");
    }
    // From here on the destructor ends the engine.
    std::unique_ptr<EspeakSynthesiser> synthesiser(new EspeakSynthesiser(rate));
    espeak_SetSynthCallback(onSamples);
    if (espeak_SetVoiceByName(settings.voice.c_str()) != EE_OK)
        return fail("eSpeak NG has no Korean voice (is espeak-ng-data installed?)");
    espeak_SetParameter(espeakRATE, settings.rate, 0);
    espeak_SetParameter(espeakPITCH, settings.pitch, 0);
    return synthesiser;
}

EspeakSynthesiser::~EspeakSynthesiser()
{
    espeak_Terminate();
    g_engine = Engine::Ended;
}

bool EspeakSynthesiser::canStart()
{
    return g_engine == Engine::Unused;
}

std::optional<PcmWave> EspeakSynthesiser::render(std::string_view text)
{
    if (text.empty() || text.size() > kMaxTextBytes)
        return std::nullopt;
    const std::string terminated(text);
    Collected collected;
    const espeak_ERROR result = espeak_Synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &collected);
    if (result != EE_OK || collected.cutOff || collected.samples.empty())
        return std::nullopt;
    PcmWave wave;
    wave.channels = 1;
    wave.sampleRate = m_sampleRate;
    wave.bitsPerSample = 16;
    wave.samples.resize(collected.samples.size() * 2);
    for (std::size_t i = 0; i < collected.samples.size(); ++i) {
        const auto bits = std::uint16_t(collected.samples[i]);
        wave.samples[2 * i] = static_cast<unsigned char>(bits & 0xff);
        wave.samples[2 * i + 1] = static_cast<unsigned char>(bits >> 8);
    }
    return wave;
}

} // namespace vek
