#include "settings/AlarmSound.h"

#include "resources/ResourceIds.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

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

const WaveFormat* waveFormatOf(int waveId)
{
    for (const WaveFormat& f : kWaveFormats)
        if (f.waveId == waveId)
            return &f;
    return nullptr;
}

namespace {

// Callers never lock. Each counts itself in under the epoch it saw, and installAlarmPlayer, after
// storing the new player, flips the epoch and waits only for the calls counted under the old one:
// those are the only ones that can still hold the old player. A steady stream of new calls cannot
// keep it waiting, since they count themselves under the new epoch.
std::atomic<AlarmPlayer*> g_player{nullptr};
std::atomic<int> g_epoch{0};
std::array<std::atomic<int>, 2> g_callsInside{};
std::mutex g_installMutex;

} // namespace

void installAlarmPlayer(AlarmPlayer* player)
{
    std::lock_guard lock(g_installMutex);
    g_player.store(player);
    const int old = g_epoch.load();
    g_epoch.store(1 - old);
    while (g_callsInside[std::size_t(old)].load() != 0)
        std::this_thread::yield();
}

void playAlarmWave(int waveId)
{
    int epoch = 0;
    for (;;) {
        epoch = g_epoch.load();
        g_callsInside[std::size_t(epoch)].fetch_add(1);
        // Counted under the epoch that is still current: an install from now on waits for us.
        if (g_epoch.load() == epoch)
            break;
        g_callsInside[std::size_t(epoch)].fetch_sub(1);
    }
    if (AlarmPlayer* player = g_player.load())
        player->playWave(waveId);
    g_callsInside[std::size_t(epoch)].fetch_sub(1);
}

} // namespace vek

void PlayAlarmSound(int alarmKind)
{
    vek::playAlarmWave(vek::alarmWaveFor(alarmKind));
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
