#pragma once

#include <array>
#include <cstddef>
#include <optional>

// The alarm sounds: the list the settings page offers, which wave each alarm kind plays, the
// formats of the waves, and the one call that plays them. No window system in here: the program
// installs the platform's player at start.
namespace vek {

constexpr int kAlarmSoundCount = 14;

// Names shown in the settings page, in the order of the alarm kinds.
extern const std::array<const char*, kAlarmSoundCount> kAlarmSoundNames;

// Kind 0 to 13 plays wave 159 + kind; every other value, negative ones included, the fallback 157.
int alarmWaveFor(int alarmKind);

// The PCM format each wave resource is shipped in.
struct WaveFormat
{
    int waveId;
    int channels;
    int sampleRate;
    int bitsPerSample;
    int dataBytes;
};
constexpr int kWaveCount = kAlarmSoundCount + 1;
extern const std::array<WaveFormat, kWaveCount> kWaveFormats; // fallback first, then 159 to 172
const WaveFormat* waveFormatOf(int waveId);                   // nullptr for an unknown number

// A PCM wave read from its RIFF bytes: the format and where the samples are. nullopt for anything
// that is not uncompressed 8- or 16-bit PCM with a data chunk wholly inside the bytes.
struct ParsedWave
{
    int channels;
    int sampleRate;
    int bitsPerSample;
    std::size_t dataOffset;
    std::size_t dataBytes;
};
std::optional<ParsedWave> parseWave(const unsigned char* bytes, std::size_t size);

// The platform's sound output. playWave must return at once, from any thread; a new wave cuts off
// the one still playing, and the same wave again starts over.
class AlarmPlayer
{
public:
    virtual ~AlarmPlayer() = default;
    virtual void playWave(int waveId) = 0;
};

// Installs the player PlayAlarmSound uses (nullptr: none, sounds are dropped). Returns only when no
// call is still inside the player it replaces, so that player may be destroyed right after.
void installAlarmPlayer(AlarmPlayer* player);

// Hands one wave to the installed player; what PlayAlarmSound does once it has mapped the kind.
void playAlarmWave(int waveId);

} // namespace vek

// Plays the alarm of this kind without waiting for it. Safe from any thread, no lock needed.
void PlayAlarmSound(int alarmKind);
