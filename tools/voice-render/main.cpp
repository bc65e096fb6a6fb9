// vek-voice-render FOLDER [--rate WPM] [--pitch 0-100]
//
// Renders every piece of the spoken alarm with eSpeak NG as the overlay does (the same synthesiser,
// conversion and trimming) into FOLDER/<name>.wav, and a few whole announcements as the player plays
// them (attention wave left out) into FOLDER/announcement-*.wav, and prints for each its length, how
// long it is louder than -30 dBFS, its loudest 20 ms and the time it took. For choosing a rate by ear
// and for recording a voice pack of the same names: the files are named as the voice folder wants.
#include "core/voice/VoiceCache.h"
#include "core/voice/VoicePcm.h"
#include "core/voice/VoicePhrase.h"
#include "platform/espeak/EspeakSynthesiser.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool writeWave(const std::string& path, const vek::PcmWave& wave)
{
    const std::vector<unsigned char> riff = wave.encode();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(riff.data()), std::streamsize(riff.size()));
    return bool(out);
}

void describe(const std::string& name, const vek::PcmWave& voice, double milliseconds)
{
    const vek::SpeechLevel level = vek::speechLevel(voice);
    std::printf("%-34s %5.2f s  loud %4.2f s  peak %4.2f  %5.1f ms\n", name.c_str(), voice.seconds(),
                level.loudSeconds, level.peak, milliseconds);
}

int usage()
{
    std::fprintf(stderr, "usage: vek-voice-render FOLDER [--rate WPM] [--pitch 0-100]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string folder = argv[1];
    vek::EspeakSynthesiser::Settings settings;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rate")
            settings.rate = std::atoi(argv[i + 1]);
        else if (option == "--pitch")
            settings.pitch = std::atoi(argv[i + 1]);
        else
            return usage();
    }
    std::string why;
    auto synthesiser = vek::EspeakSynthesiser::create(settings, &why);
    if (!synthesiser) {
        std::fprintf(stderr, "vek-voice-render: %s\n", why.c_str());
        return 1;
    }
    std::printf("rate %d wpm, pitch %d\n", settings.rate, settings.pitch);

    vek::VoiceCache cache;
    double total = 0;
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece) {
        const vek::VoicePiece& p = vek::voicePieces()[std::size_t(piece)];
        const auto started = std::chrono::steady_clock::now();
        const std::optional<vek::PcmWave> rendered = synthesiser->render(p.spoken);
        vek::PcmWave speech = rendered ? vek::trimSilence(vek::toVoicePcm(*rendered)) : vek::PcmWave{};
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        total += ms;
        if (speech.samples.empty()) {
            std::fprintf(stderr, "vek-voice-render: nothing rendered for %s\n", p.spoken.c_str());
            return 1;
        }
        describe(p.name, speech, ms);
        if (!writeWave(folder + "/" + p.fileName, speech)) {
            std::fprintf(stderr, "vek-voice-render: cannot write into %s\n", folder.c_str());
            return 1;
        }
        cache.setSynthesised(piece, std::make_shared<const vek::PcmWave>(std::move(speech)));
    }
    std::printf("all %d pieces: %.0f ms; %zu kB of PCM\n", vek::kVoicePieceCount, total,
                cache.bytes() / 1024);

    const struct
    {
        vek::VoiceBoard board;
        vek::VoiceSlotMask slots;
        const char* file;
    } announcements[] = {
        {vek::VoiceBoard::Hyulpoong, vek::voiceSlotBit(0), "announcement-one"},
        {vek::VoiceBoard::Hyulpoong, vek::voiceSlotBit(0) | vek::voiceSlotBit(4), "announcement-two"},
        {vek::VoiceBoard::Buyodo, vek::voiceSlotBit(0) | vek::voiceSlotBit(3) | vek::voiceSlotBit(1),
         "announcement-three"},
    };
    for (const auto& a : announcements) {
        const auto joined = cache.utterance(a.board, a.slots);
        describe(vek::voicePhrase(a.board, a.slots), *joined, 0);
        writeWave(folder + "/" + a.file + ".wav", *joined);
        // The same words in one go, to compare the joins with the engine's own phrasing.
        const std::optional<vek::PcmWave> whole =
            synthesiser->render(vek::spokenVoicePhrase(a.board, a.slots));
        if (whole) {
            const vek::PcmWave trimmed = vek::trimSilence(vek::toVoicePcm(*whole));
            describe(std::string("  in one go: ") + vek::spokenVoicePhrase(a.board, a.slots), trimmed, 0);
            writeWave(folder + "/" + a.file + "-whole.wav", trimmed);
        }
    }
    return 0;
}
