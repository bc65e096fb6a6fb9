#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The alarm sounds: the list the settings page offers, which wave each alarm kind plays, the
// formats of the waves, and the one call that plays them. No window system in here: the program builds
// the platform's player where it assembles itself and hands it to whatever sounds an alarm.
namespace vek {

constexpr int kAlarmSoundCount = 14;

// Names shown in the settings page, in the order of the alarm kinds.
extern const std::array<const char*, kAlarmSoundCount> kAlarmSoundNames;

// Kind 0 to 13 plays wave 159 + kind; every other value, negative ones included, the fallback 157.
int alarmWaveFor(int alarmKind);
// The other way, for whoever reports what was played: the kind whose own wave this is; nullopt for the
// fallback and for any other number.
std::optional<int> alarmKindOfWave(int waveId);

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
// How long the wave plays as shipped, rounded up to the millisecond; 0 for an unknown number.
std::chrono::milliseconds waveLength(int waveId);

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

struct PcmWave;

// How a sound whose end was asked for ended: played to its end (the output says so: for a sound
// server, the stream drained), cut off by the next sound or the player's end, or not played at all.
enum class SoundEnd
{
    PlayedOut,
    CutOff,
    Failed
};
// Told once per sound, on the player's own thread (or the caller's, for a sound refused at once): it
// must return at once and never call the player.
using SoundEndListener = std::function<void(SoundEnd)>;

// The platform's sound output. playWave must return at once, from any thread; a new wave cuts off
// the one still playing, and the same wave again starts over. Whoever holds one must be done calling
// it before it is destroyed: the application builds it before the window and destroys it after.
class AlarmPlayer
{
public:
    virtual ~AlarmPlayer() = default;
    virtual void playWave(int waveId) = 0;
    // A spoken alarm, as one sound on the same output: the first `attention` of the wave (all of it
    // when it is shorter), faded out, a short pause, then `speech` (see spokenSound in
    // core/voice/VoicePcm.h); without speech, the wave whole. Like playWave it returns at once, from
    // any thread, cuts off what still plays and is cut off by the next call. Returns how long the
    // sound lasts from its start, lead excluded. `onEnd`, when set, is told how the sound ended, once,
    // when it has: a sound is only over when the output says so, whatever its length, as the output
    // starts it later than the call. The sound is led by silence until `notBefore` (steady clock; no
    // lead when it has passed), so that it starts then to the sample, however long the threads took
    // to hand it over. A player that cannot speak plays the wave whole at once, as playWave does,
    // returns its length, and cannot tell when it ends: that is what this default does (`onEnd` is
    // never told).
    virtual std::chrono::milliseconds playSpoken(int waveId, std::chrono::milliseconds attention,
                                                 std::shared_ptr<const PcmWave> speech,
                                                 SoundEndListener onEnd,
                                                 std::chrono::steady_clock::time_point notBefore);
};

} // namespace vek

// Plays the alarm of this kind on the player without waiting for it: the kind's wave (see alarmWaveFor).
// Safe from any thread the player allows, no lock needed.
void PlayAlarmSound(vek::AlarmPlayer& player, int alarmKind);
