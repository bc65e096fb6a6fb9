#pragma once

#include "core/sounds/AlarmSound.h"
#include "core/sounds/PcmWave.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace vek {

// The alarm player on the PulseAudio server, through the server's own client library (no Qt in
// here). A thread of the player's own does all the talking to the server; playWave only hands it
// the wave's number and wakes it, playSpoken the wave's number and the speech, of which that thread
// makes the sound (spokenSound). Either kind cuts off the other: there is one sound at a time.
//
// A sound opens a connection and a stream, and both close once it has played out (a sound whose end
// was asked for keeps its stream a second longer, so that the sink stays as prompt for the next
// announcement, which follows within a pause): an idle overlay holds nothing on the server, and the first
// sound after a silence connects afresh, so a server that starts late or comes back after a crash is used
// from the next sound on. A sound that cuts off another reuses the connection. The whole sound is handed to
// the server before it starts, so a busy machine cannot make it stutter. Every wait on the server is bounded:
// one that stops answering is given up after a few seconds, and the next sound tries again.
//
// The end of a sound asked for with a listener (playSpoken) is told on the player's thread: played
// out once the server answers the stream's drain (its own word that the last sample has gone to the
// output), cut off when the next sound came or the player ends, failed when the server could not
// play it or was given up on.
//
// Whether sound can be heard is found out at start (a connection opened and closed again), whenever a
// sound is played, and, while the server cannot be reached, by trying again every few seconds, so that
// a server that comes back is noticed without a sound. Each change is told to a listener.
class PulseAlarmPlayer final : public AlarmPlayer
{
public:
    // Told on the player's own thread, or on the caller's when the listener is set: true with an empty
    // reason once the server takes a connection, false with the server library's reason when it cannot
    // be reached. The listener must return quickly (post the news to where it is shown); it is never
    // called once setStateListener({}) has returned.
    using StateListener = std::function<void(bool heard, const std::string& why)>;
    // Tells the new listener the state known so far, if any, at once.
    void setStateListener(StateListener listener);

    // waves: every playable wave by its number, decoded once by the caller.
    explicit PulseAlarmPlayer(std::map<int, PcmWave> waves);
    // Cuts off what still plays and waits for the player's thread, which never blocks on the server.
    ~PulseAlarmPlayer() override;
    PulseAlarmPlayer(const PulseAlarmPlayer&) = delete;
    PulseAlarmPlayer& operator=(const PulseAlarmPlayer&) = delete;

    // From any thread; returns at once (a request swapped in under a short lock, and a write to an
    // event counter).
    void playWave(int waveId) override;
    // From any thread; returns at once, as playWave does, with the length of the sound to be made.
    std::chrono::milliseconds playSpoken(int waveId, std::chrono::milliseconds attention,
                                         std::shared_ptr<const PcmWave> speech, SoundEndListener onEnd,
                                         std::chrono::steady_clock::time_point notBefore) override;

    int waveCount() const;

    // How long the player waits before it tries an unreachable server again.
    static constexpr int kRetryMs = 5000;

private:
    class Output;
    std::unique_ptr<Output> m_output;
    std::thread m_thread;
};

} // namespace vek
