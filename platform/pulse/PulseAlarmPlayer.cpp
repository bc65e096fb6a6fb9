#include "platform/pulse/PulseAlarmPlayer.h"

#include "core/voice/VoicePcm.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vek {

namespace {

using Clock = std::chrono::steady_clock;

// A sound asked for, as the player's thread takes it.
struct SoundRequest
{
    int waveId = 0;
    bool spoken = false; // the wave's first `attention`, then `speech`; else the wave whole
    std::chrono::milliseconds attention{0};
    std::shared_ptr<const PcmWave> speech;
    SoundEndListener onEnd;
    Clock::time_point notBefore; // led by silence until then
};
// How long the server may take to accept a connection, or to play a sound beyond its own length,
// before the player gives up on it. A local server answers in milliseconds.
constexpr auto kAnswerTimeout = std::chrono::seconds(3);
// What the server is asked to keep queued of a stream, from which it chooses the latency it asks of
// the sink: small, so that a new sound is heard at once on any output. The player hands over the
// whole sound at once beyond it anyway (see feed), so a starved player's thread cannot make it stutter.
constexpr pa_usec_t kQueueMicroseconds = 100 * 1000;
// How long a stream stays connected after it has played out, when its end was asked for: the next
// announcement follows it within a pause. While a stream of ours is connected, the sink keeps the low
// latency it asked for; with none, an idle sink may render seconds of silence ahead, which a sink that
// cannot take it back (a null sink) plays before the next stream's first sample, stretching the pause.
constexpr auto kLinger = std::chrono::seconds(1);

} // namespace

// Lives on the player's thread from run() on; only post() and stop() are called from elsewhere.
//
// Beyond emptying the wake-up counter and noting the drain's answer, libpulse never calls back into
// this class. After every turn of the loop, settle() looks at the state of the connection and the
// stream and acts on it, so objects are created and released only there, never inside one of the
// library's own callbacks (where releasing the object that called is the classic way to crash). A
// sound's end is told from there too, on this thread.
class PulseAlarmPlayer::Output
{
public:
    explicit Output(std::map<int, PcmWave> waves)
        : m_waves(std::move(waves)), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~Output()
    {
        if (m_wakeFd >= 0)
            close(m_wakeFd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    int waveCount() const { return int(m_waves.size()); }
    // Never changes after construction: any thread may read it.
    const PcmWave* wave(int waveId) const
    {
        const auto it = m_waves.find(waveId);
        return it == m_waves.end() ? nullptr : &it->second;
    }

    // Any thread. Only the latest request matters: one that is replaced before the player's thread
    // sees it would have been cut off at once anyway, and is told so there.
    void post(SoundRequest request)
    {
        {
            const std::lock_guard lock(m_requestMutex);
            if (m_request && m_request->onEnd)
                m_overtaken.push_back(std::move(m_request->onEnd));
            m_request = std::move(request);
        }
        wake();
    }

    void stop()
    {
        m_stopping.store(true);
        wake();
    }

    // Any thread.
    void setListener(StateListener listener)
    {
        const std::lock_guard<std::mutex> hold(m_listenerLock);
        m_listener = std::move(listener);
        if (m_listener && m_told)
            m_listener(m_told->first, m_told->second);
    }

    void run();

private:
    void wake()
    {
        // Never blocks: the counter is non-blocking and only overflows after 2^64 - 1 wake-ups.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
    }

    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
    }

    // The server's answer to the drain: whether it played the stream to its end.
    static void onDrained(pa_stream*, int success, void* self)
    {
        static_cast<Output*>(self)->m_drained = success != 0;
    }

    void settle();
    void take(SoundRequest request);
    void tellEnd(SoundEnd how);
    void tellOvertaken(SoundEnd how);
    void settleLeaving();
    void releaseLingering();
    void connect();
    void startStream(const PcmWave& wave);
    void feed();
    void closeStream();
    void closeContext();
    void giveUp(const char* why);
    void report(const char* why);
    void tell(bool heard, const std::string& why);
    int pollTimeoutMicroseconds() const;

    const std::map<int, PcmWave> m_waves;
    const int m_wakeFd;
    std::atomic<bool> m_stopping{false};
    std::mutex m_requestMutex;
    std::optional<SoundRequest> m_request;     // under m_requestMutex: the latest, not taken yet
    std::vector<SoundEndListener> m_overtaken; // under m_requestMutex: of requests replaced untaken

    // The listener and what it was last told; the lock is held while it is called.
    std::mutex m_listenerLock;
    StateListener m_listener;
    std::optional<std::pair<bool, std::string>> m_told;

    // The player's thread only, from here on.
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;   // asked once the whole wave is written
    std::vector<pa_stream*> m_leaving; // cut off before the server had created them
    pa_stream* m_lingering = nullptr;  // played out, connected until the next is there (kLinger)
    Clock::time_point m_lingerUntil{};
    const PcmWave* m_wanted = nullptr;       // waits for the connection
    const PcmWave* m_playing = nullptr;      // what m_stream plays
    std::shared_ptr<const PcmWave> m_spoken; // the spoken sound m_wanted or m_playing points into
    SoundEndListener m_onEnd;                // of the sound m_wanted or m_playing is
    Clock::time_point m_notBefore{};         // of the same
    std::size_t m_written = 0;               // bytes of m_playing handed to the server
    bool m_corked = false;                   // m_stream holds its sound until all of it is written
    bool m_drained = false;                  // the server said m_drain played the sound out
    Clock::time_point m_deadline{};          // for whatever the server is doing while m_context is open
    bool m_reported = false;                 // since the server last took a sound
    // When to open a connection only to learn whether the server is there: at once at start, then again
    // after a while as long as it cannot be reached.
    std::optional<Clock::time_point> m_probeAt = Clock::time_point{};
    bool m_probing = false; // the connection open is such a probe: it closes once the server answered
};

void PulseAlarmPlayer::Output::run()
{
    pthread_setname_np(pthread_self(), "sound");
    if (m_wakeFd < 0) {
        report("no event counter");
        return;
    }
    m_loop = pa_mainloop_new();
    if (!m_loop) {
        report("no main loop");
        return;
    }
    pa_mainloop_api* api = pa_mainloop_get_api(m_loop);
    pa_io_event* wakeEvent = api->io_new(api, m_wakeFd, PA_IO_EVENT_INPUT, &Output::onWake, nullptr);
    while (!m_stopping.load()) {
        settle();
        // A wake-up between settle() and the poll leaves the counter readable: the poll returns
        // at once and the next settle() sees the request.
        if (pa_mainloop_prepare(m_loop, pollTimeoutMicroseconds()) < 0 || pa_mainloop_poll(m_loop) < 0 ||
            pa_mainloop_dispatch(m_loop) < 0) {
            report("the main loop failed");
            break;
        }
    }
    closeContext();
    tellEnd(SoundEnd::CutOff);
    tellOvertaken(SoundEnd::CutOff);
    api->io_free(wakeEvent);
    pa_mainloop_free(m_loop);
    m_loop = nullptr;
}

int PulseAlarmPlayer::Output::pollTimeoutMicroseconds() const
{
    if (!m_context && !m_probeAt)
        return -1; // nothing open, nothing to time out, nothing to try: sleep until a request
    Clock::time_point next = m_context ? m_deadline : *m_probeAt;
    if (m_lingering)
        next = std::min(next, m_lingerUntil);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now());
    return int(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

// The request of the latest call: whatever still plays is cut off, the same wave included (it
// starts over).
void PulseAlarmPlayer::Output::take(SoundRequest request)
{
    tellEnd(SoundEnd::CutOff);
    closeStream();
    m_onEnd = std::move(request.onEnd);
    m_notBefore = request.notBefore;
    if (request.spoken) {
        // Made here rather than by the caller, so that the call stays a hand-over: a few
        // milliseconds of converting and copying before the sound starts.
        m_spoken = std::make_shared<const PcmWave>(
            spokenSound(wave(request.waveId), request.attention, *request.speech));
        m_wanted = m_spoken.get();
    } else {
        m_wanted = wave(request.waveId);
        if (!m_wanted) {
            report("a wave is missing");
            tellEnd(SoundEnd::Failed);
        }
    }
}

// The sound m_wanted or m_playing is has ended this way: its caller is told, once.
void PulseAlarmPlayer::Output::tellEnd(SoundEnd how)
{
    if (!m_onEnd)
        return;
    const SoundEndListener onEnd = std::move(m_onEnd);
    m_onEnd = nullptr;
    onEnd(how);
}

void PulseAlarmPlayer::Output::tellOvertaken(SoundEnd how)
{
    std::vector<SoundEndListener> overtaken;
    {
        const std::lock_guard lock(m_requestMutex);
        overtaken.swap(m_overtaken);
        if (m_stopping.load() && m_request && m_request->onEnd)
            overtaken.push_back(std::move(m_request->onEnd));
    }
    for (const SoundEndListener& onEnd : overtaken)
        onEnd(how);
}

void PulseAlarmPlayer::Output::settle()
{
    std::optional<SoundRequest> request;
    {
        const std::lock_guard lock(m_requestMutex);
        request.swap(m_request);
    }
    tellOvertaken(SoundEnd::CutOff);
    if (request)
        take(std::move(*request));

    if (m_context) {
        switch (pa_context_get_state(m_context)) {
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            giveUp(pa_strerror(pa_context_errno(m_context)));
            break;
        case PA_CONTEXT_READY:
            m_probing = false;
            m_reported = false; // the server answers: a later failure is news again
            tell(true, {});
            if (m_wanted) {
                const PcmWave& wave = *m_wanted;
                m_wanted = nullptr;
                startStream(wave);
            }
            break;
        default:
            break; // still connecting
        }
    }
    settleLeaving();
    if (m_lingering && (Clock::now() >= m_lingerUntil || pa_stream_get_state(m_lingering) != PA_STREAM_READY))
        releaseLingering();

    if (m_stream) {
        switch (pa_stream_get_state(m_stream)) {
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            giveUp(pa_strerror(pa_context_errno(m_context)));
            break;
        case PA_STREAM_READY:
            m_reported = false; // the server took the sound: a later failure is news again
            feed();
            // Only now, after this one's start, which the server acts on first: the sink is never
            // left without a stream of ours to render ahead.
            releaseLingering();
            if (m_drain && pa_operation_get_state(m_drain) != PA_OPERATION_RUNNING) {
                // The server's own word that the last sample has gone to the output.
                const bool awaited = static_cast<bool>(m_onEnd);
                tellEnd(m_drained ? SoundEnd::PlayedOut : SoundEnd::Failed);
                if (awaited && m_drained) {
                    m_lingering = std::exchange(m_stream, nullptr);
                    m_lingerUntil = Clock::now() + kLinger;
                    m_deadline = std::max(m_deadline, m_lingerUntil + kAnswerTimeout);
                }
                closeStream();
            }
            break;
        default:
            break; // the server is still creating it
        }
    }

    if (!m_context && !m_wanted && m_probeAt && Clock::now() >= *m_probeAt) {
        m_probing = true;
        connect();
    }
    if (m_wanted && !m_context) {
        m_probing = false;
        connect();
    }
    if (m_context && !m_probing && !m_wanted && !m_stream && m_leaving.empty() && !m_lingering)
        closeContext(); // silent: nothing stays open on the server
    if (m_context && Clock::now() >= m_deadline)
        giveUp("the sound server does not answer");
    // A spoken sound is made for one playing: it goes once it has played out or was cut off.
    if (m_spoken && m_wanted != m_spoken.get() && m_playing != m_spoken.get())
        m_spoken.reset();
}

void PulseAlarmPlayer::Output::releaseLingering()
{
    if (!m_lingering)
        return;
    if (pa_stream_get_state(m_lingering) == PA_STREAM_READY)
        pa_stream_disconnect(m_lingering);
    pa_stream_unref(m_lingering);
    m_lingering = nullptr;
}

// A stream cut off while the server was still creating it cannot be disconnected yet; it goes as
// soon as the server has answered for it.
void PulseAlarmPlayer::Output::settleLeaving()
{
    std::erase_if(m_leaving, [](pa_stream* stream) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_CREATING)
            return false;
        if (state == PA_STREAM_READY)
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return true;
    });
}

void PulseAlarmPlayer::Output::connect()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Vek Dozov2");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "vekdozov2");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "vekdozov2");
    m_context = pa_context_new_with_proplist(pa_mainloop_get_api(m_loop), "Vek Dozov2", properties);
    pa_proplist_free(properties);
    if (!m_context) {
        giveUp("no connection object");
        return;
    }
    m_probeAt.reset();
    m_deadline = Clock::now() + kAnswerTimeout;
    // Never start a server of our own: the desktop's is the one the user hears.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        giveUp(pa_strerror(pa_context_errno(m_context)));
}

void PulseAlarmPlayer::Output::startStream(const PcmWave& wave)
{
    pa_sample_spec sampleFormat{};
    sampleFormat.format = wave.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleFormat.rate = std::uint32_t(wave.sampleRate);
    sampleFormat.channels = std::uint8_t(wave.channels);
    if (!pa_sample_spec_valid(&sampleFormat) || wave.samples.empty()) {
        report("a wave the server cannot take");
        tellEnd(SoundEnd::Failed);
        return;
    }
    if (m_lingering && pa_stream_get_state(m_lingering) == PA_STREAM_READY &&
        pa_sample_spec_equal(pa_stream_get_sample_spec(m_lingering), &sampleFormat)) {
        // The stream of the sound before, in the same format (every spoken sound has the voice's): no
        // new stream to wait for. Held while the sound is written, as a new one is.
        pa_operation* hold = pa_stream_cork(m_lingering, 1, nullptr, nullptr);
        if (!hold) {
            giveUp(pa_strerror(pa_context_errno(m_context)));
            return;
        }
        pa_operation_unref(hold);
        m_stream = std::exchange(m_lingering, nullptr);
    } else {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        m_stream = pa_stream_new_with_proplist(m_context, "Alarm", &sampleFormat, nullptr, properties);
        pa_proplist_free(properties);
        if (!m_stream) {
            giveUp(pa_strerror(pa_context_errno(m_context)));
            return;
        }
        pa_buffer_attr buffer{};
        buffer.maxlength = std::uint32_t(-1);
        buffer.tlength = std::uint32_t(pa_usec_to_bytes(kQueueMicroseconds, &sampleFormat));
        buffer.prebuf = std::uint32_t(-1);
        buffer.minreq = std::uint32_t(-1);
        buffer.fragsize = std::uint32_t(-1);
        // Held until the whole sound is written (see feed).
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            giveUp(pa_strerror(pa_context_errno(m_context)));
            return;
        }
    }
    m_playing = &wave;
    m_written = 0;
    m_corked = true;
    m_drained = false;
    m_deadline = std::max(Clock::now(), m_notBefore) + kAnswerTimeout +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wave.seconds()));
}

// Hands the server the whole sound at once, while the stream is still held, and then lets it
// start: it plays from its own queue, so a player's thread that a busy machine starves cannot make
// it stutter. (A sound longer than the server's longest queue, megabytes, goes on as it asks for
// more.) Once all of it is there, asks to be told when it has played out.
void PulseAlarmPlayer::Output::feed()
{
    if (!m_playing || m_drain)
        return;
    const std::size_t total = m_playing->samples.size();
    std::size_t room = pa_stream_writable_size(m_stream);
    if (room == std::size_t(-1)) {
        giveUp(pa_strerror(pa_context_errno(m_context)));
        return;
    }
    if (m_corked) {
        // More than the server asks for is queued up to the stream's longest queue.
        if (const pa_buffer_attr* buffer = pa_stream_get_buffer_attr(m_stream))
            room = std::max<std::size_t>(room, buffer->maxlength);
        // Silence first until the moment the sound was asked to start: measured now, just before
        // the stream starts, so it ends then to the sample.
        const auto lead = std::chrono::duration<double>(m_notBefore - Clock::now()).count();
        const auto leadBytes =
            lead > 0 ? std::size_t(lead * m_playing->sampleRate) * std::size_t(m_playing->bytesPerFrame())
                     : 0;
        if (leadBytes > 0 && leadBytes < room) {
            const std::vector<unsigned char> silence(leadBytes, m_playing->bitsPerSample == 8 ? 0x80 : 0);
            if (pa_stream_write(m_stream, silence.data(), silence.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                giveUp(pa_strerror(pa_context_errno(m_context)));
                return;
            }
            room -= leadBytes;
        }
    }
    const std::size_t frame = std::size_t(m_playing->bytesPerFrame());
    const std::size_t bytes = std::min(room, total - m_written) / frame * frame;
    if (bytes > 0) {
        // Copied by the library: the wave stays ours.
        if (pa_stream_write(m_stream, m_playing->samples.data() + m_written, bytes, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            giveUp(pa_strerror(pa_context_errno(m_context)));
            return;
        }
        m_written += bytes;
    }
    if (m_corked) {
        // Sent after the samples, and so acted on after them: the server starts the sound with all
        // of it in hand.
        pa_operation* start = pa_stream_cork(m_stream, 0, nullptr, nullptr);
        if (!start) {
            giveUp(pa_strerror(pa_context_errno(m_context)));
            return;
        }
        pa_operation_unref(start);
        m_corked = false;
    }
    if (m_written == total) {
        // Also starts a sound shorter than what the server waits for before it begins.
        m_drain = pa_stream_drain(m_stream, &Output::onDrained, this);
        if (!m_drain)
            giveUp(pa_strerror(pa_context_errno(m_context)));
    }
}

void PulseAlarmPlayer::Output::closeStream()
{
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    if (m_stream) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_CREATING) {
            m_leaving.push_back(m_stream);
        } else {
            // Disconnecting drops what the server still holds of the sound: the cut-off is immediate.
            if (state == PA_STREAM_READY)
                pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        m_stream = nullptr;
    }
    m_playing = nullptr;
    m_written = 0;
    m_corked = false;
    m_drained = false;
}

void PulseAlarmPlayer::Output::closeContext()
{
    closeStream();
    releaseLingering();
    for (pa_stream* stream : m_leaving)
        pa_stream_unref(stream); // the connection's end ends them
    m_leaving.clear();
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

void PulseAlarmPlayer::Output::giveUp(const char* why)
{
    report(why);
    tell(false, why);
    tellEnd(SoundEnd::Failed);
    m_wanted = nullptr;
    m_probing = false;
    closeContext();
    // Tried again after a while, so that a server that comes back is found without waiting for a sound.
    m_probeAt = Clock::now() + std::chrono::milliseconds(kRetryMs);
}

void PulseAlarmPlayer::Output::tell(bool heard, const std::string& why)
{
    const std::lock_guard<std::mutex> hold(m_listenerLock);
    if (m_told && m_told->first == heard && (heard || m_told->second == why))
        return;
    m_told.emplace(heard, why);
    if (m_listener)
        m_listener(heard, why);
}

// Once until the server takes a sound again: a server that stays away is not a line per alarm.
void PulseAlarmPlayer::Output::report(const char* why)
{
    if (m_reported)
        return;
    m_reported = true;
    std::fprintf(stderr,
                 "vekdozov2: no sound output (%s); alarms stay silent until the sound server answers\n", why);
}

PulseAlarmPlayer::PulseAlarmPlayer(std::map<int, PcmWave> waves)
    : m_output(std::make_unique<Output>(std::move(waves)))
{
    m_thread = std::thread([output = m_output.get()] { output->run(); });
}

PulseAlarmPlayer::~PulseAlarmPlayer()
{
    m_output->stop();
    m_thread.join();
}

void PulseAlarmPlayer::playWave(int waveId)
{
    m_output->post({waveId, false, {}, nullptr, nullptr, {}});
}

std::chrono::milliseconds PulseAlarmPlayer::playSpoken(int waveId, std::chrono::milliseconds attention,
                                                       std::shared_ptr<const PcmWave> speech,
                                                       SoundEndListener onEnd,
                                                       std::chrono::steady_clock::time_point notBefore)
{
    const PcmWave* wave = m_output->wave(waveId);
    std::chrono::milliseconds length{0};
    if (speech) {
        const std::size_t frames = wave ? wave->samples.size() / std::size_t(wave->bytesPerFrame()) : 0;
        length = spokenLength(frames, wave ? wave->sampleRate : 0, attention, *speech);
    } else if (wave) {
        length = pcmLength(*wave);
    }
    const bool spoken = speech != nullptr;
    m_output->post({waveId, spoken, attention, std::move(speech), std::move(onEnd), notBefore});
    return length;
}

void PulseAlarmPlayer::setStateListener(StateListener listener)
{
    m_output->setListener(std::move(listener));
}

int PulseAlarmPlayer::waveCount() const
{
    return m_output->waveCount();
}

} // namespace vek
