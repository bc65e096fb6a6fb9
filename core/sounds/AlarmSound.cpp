#include "core/sounds/AlarmSound.h"

#include "core/ResourceIds.h"

#include <cstdint>
#include <cstring>

namespace vek {

const std::array<const char*, kAlarmSoundCount> kAlarmSoundNames = {
    "Anvil", "Beam",  "Bell",  "Bighit",  "C&C",    "Incoming", "Dissonnt",
    "Jing",  "Mario", "Quest", "Restart", "Samuri", "Sheep",    "Space",
};

const std::array<WaveFormat, kWaveCount> kWaveFormats = {{
    {res::kWaveFallback, 2, 22050, 16, 5148},
    {159, 1, 11000, 8, 3540},
    {160, 1, 11000, 8, 40380},
    {161, 1, 22050, 8, 30968},
    {162, 1, 22050, 8, 17909},
    {163, 1, 22050, 8, 16012},
    {164, 1, 11025, 8, 6493},
    {165, 1, 22050, 16, 40808},
    {166, 1, 8000, 8, 42028},
    {167, 1, 22050, 16, 37382},
    {168, 2, 11025, 8, 54210},
    {169, 1, 22050, 8, 12540},
    {170, 2, 22050, 8, 25428},
    {171, 1, 21276, 16, 52996},
    {172, 1, 22050, 8, 44625},
}};

int alarmWaveFor(int alarmKind)
{
    if (alarmKind < 0 || alarmKind >= kAlarmSoundCount)
        return res::kWaveFallback;
    return res::kWaveFirstAlarm + alarmKind;
}

std::optional<int> alarmKindOfWave(int waveId)
{
    const int kind = waveId - res::kWaveFirstAlarm;
    if (kind < 0 || kind >= kAlarmSoundCount)
        return std::nullopt;
    return kind;
}

const WaveFormat* waveFormatOf(int waveId)
{
    for (const WaveFormat& f : kWaveFormats)
        if (f.waveId == waveId)
            return &f;
    return nullptr;
}

std::chrono::milliseconds waveLength(int waveId)
{
    const WaveFormat* format = waveFormatOf(waveId);
    if (!format)
        return std::chrono::milliseconds(0);
    const std::int64_t bytesPerSecond =
        std::int64_t(format->sampleRate) * format->channels * format->bitsPerSample / 8;
    return std::chrono::milliseconds((std::int64_t(format->dataBytes) * 1000 + bytesPerSecond - 1) /
                                     bytesPerSecond);
}

std::chrono::milliseconds AlarmPlayer::playSpoken(int waveId, std::chrono::milliseconds /*attention*/,
                                                  std::shared_ptr<const PcmWave> /*speech*/,
                                                  SoundEndListener /*onEnd*/,
                                                  std::chrono::steady_clock::time_point /*notBefore*/)
{
    playWave(waveId);
    return waveLength(waveId);
}

} // namespace vek

void PlayAlarmSound(vek::AlarmPlayer& player, int alarmKind)
{
    player.playWave(vek::alarmWaveFor(alarmKind));
}

namespace vek {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

std::optional<ParsedWave> parseWave(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<ParsedWave> wave;
    bool haveFormat = false;
    ParsedWave found{};
    // Walk the chunks; sizes come from the file, so every step is checked against what is left.
    std::size_t pos = 12;
    while (size - pos >= 8) {
        const unsigned char* chunk = bytes + pos;
        const std::size_t length = le32(chunk + 4);
        const std::size_t body = pos + 8;
        if (length > size - body)
            return std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || le16(chunk + 8) != 1) // 1: uncompressed PCM
                return std::nullopt;
            found.channels = le16(chunk + 10);
            found.sampleRate = int(le32(chunk + 12));
            found.bitsPerSample = le16(chunk + 22);
            if (found.channels < 1 || found.channels > 2 || found.sampleRate <= 0 ||
                (found.bitsPerSample != 8 && found.bitsPerSample != 16))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            found.dataOffset = body;
            found.dataBytes = length;
            wave = found;
            break;
        }
        pos = body + length + (length & 1); // chunks are padded to an even size
        if (pos > size)
            break;
    }
    return wave;
}

} // namespace vek
