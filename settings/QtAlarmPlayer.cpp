#include "settings/QtAlarmPlayer.h"

#include "app/Resources.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

// The waves are compiled into the static UI library; pull their resource object in explicitly.
static void initWaveResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(sounds); });
}

namespace vek {

namespace {

// The whole wave is at hand, so the output buffer fills at once and its size does not delay the
// start; a cut-off flushes it. 100 ms keeps a busy machine from underrunning. (Much smaller
// buffers stall this Qt's PulseAudio output before it starts.)
constexpr int kBufferMilliseconds = 100;
constexpr int kTailMilliseconds = 150;
// How long a closed sink is kept before it is deleted.
constexpr int kSinkGraceMilliseconds = 2000;

std::atomic<bool> g_failureReported{false};

void reportFailureOnce(const char* why)
{
    if (!g_failureReported.exchange(true))
        std::fprintf(stderr, "vekdozov2: no sound output (%s); alarms stay silent\n", why);
}

} // namespace

PcmWave decodePcmWave(const QByteArray& riff)
{
    PcmWave wave;
    const auto parsed =
        parseWave(reinterpret_cast<const unsigned char*>(riff.constData()), std::size_t(riff.size()));
    if (!parsed)
        return wave;
    QAudioFormat format;
    format.setSampleRate(parsed->sampleRate);
    format.setChannelCount(parsed->channels);
    format.setSampleFormat(parsed->bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    const qsizetype frameBytes = format.bytesPerFrame();
    const qsizetype usable = qsizetype(parsed->dataBytes) / frameBytes * frameBytes;
    wave.samples = riff.mid(qsizetype(parsed->dataOffset), usable);
    wave.format = format;
    return wave;
}

// Lives on the player's thread and owns the one sink that may be open. Requests arrive as queued
// calls, so nothing here needs a lock.
class AlarmOutput : public QObject
{
public:
    explicit AlarmOutput(std::map<int, PcmWave> waves) : m_waves(std::move(waves))
    {
        // The sink reports Idle once the last bytes are handed over, while up to a buffer of them
        // still waits in the server; closing the stream then would cut the sound's end (and all
        // of a sound shorter than the buffer, which would never start). A tail of silence longer
        // than the buffer makes what is cut only silence.
        for (auto& [id, wave] : m_waves) {
            const char silence = wave.format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
            wave.samples.append(wave.format.bytesForDuration(kTailMilliseconds * 1000), silence);
        }
    }

    void play(int waveId)
    {
        // Whatever still plays is cut off, the same wave included: it starts over.
        if (m_sink)
            release(/*flush=*/true);
        const auto it = m_waves.find(waveId);
        if (it == m_waves.end())
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            reportFailureOnce("no audio device or sound server");
            return;
        }
        const PcmWave& wave = it->second;
        m_source = new QBuffer(this);
        m_source->setData(wave.samples); // shares the prepared bytes, no copy
        m_source->open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, wave.format, this);
        m_sink->setBufferSize(wave.format.bytesForDuration(kBufferMilliseconds * 1000));
        QAudioSink* sink = m_sink;
        connect(sink, &QAudioSink::stateChanged, this,
                [this, sink](QAudio::State state) { onStateChanged(sink, state); });
        sink->start(m_source);
        if (sink->error() != QAudio::NoError) {
            reportFailureOnce("the audio output cannot be opened");
            release(/*flush=*/true);
        }
    }

    // Qt Multimedia finds its back end and the sound server on first use: do it at start, not
    // when the first alarm is due.
    void warmUp() { QMediaDevices::defaultAudioOutput(); }

    void stopAll()
    {
        if (m_sink)
            release(/*flush=*/true);
    }

private:
    void onStateChanged(QAudioSink* sink, QAudio::State state)
    {
        if (sink != m_sink)
            return;
        if (state == QAudio::IdleState) {
            // Idle also means a passing underrun, after which the sink goes on: only a source
            // read to its end (the silent tail being what is left in the server) ends the sound.
            if (m_source->atEnd())
                release(/*flush=*/false);
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            reportFailureOnce("the audio output failed");
            release(/*flush=*/true);
        }
    }

    void release(bool flush)
    {
        QAudioSink* sink = m_sink;
        QBuffer* source = m_source;
        m_sink = nullptr;
        m_source = nullptr;
        sink->disconnect(this);
        if (flush)
            sink->reset(); // drop what is buffered so a cut-off is immediate
        sink->stop();
        // Deleting this Qt's PulseAudio sink right after its stream closed races with the sound
        // server's last callbacks and can crash the program; let them finish first. (We may also be
        // inside the sink's own signal here.)
        QTimer::singleShot(kSinkGraceMilliseconds, this, [sink, source] {
            delete sink;
            delete source;
        });
    }

    std::map<int, PcmWave> m_waves;
    QAudioSink* m_sink = nullptr;
    QBuffer* m_source = nullptr;
};

QtAlarmPlayer::QtAlarmPlayer()
{
    initWaveResources();
    std::map<int, PcmWave> waves;
    for (const WaveFormat& format : kWaveFormats) {
        QFile file(wavePath(format.waveId));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        PcmWave wave = decodePcmWave(file.readAll());
        if (!wave.format.isValid())
            continue;
        waves.emplace(format.waveId, std::move(wave));
    }
    m_decoded = int(waves.size());
    m_thread.setObjectName(QStringLiteral("alarm sound"));
    m_output = new AlarmOutput(std::move(waves));
    m_output->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_output, &QObject::deleteLater);
    m_thread.start();
    AlarmOutput* output = m_output;
    QMetaObject::invokeMethod(
        output, [output] { output->warmUp(); }, Qt::QueuedConnection);
}

QtAlarmPlayer::~QtAlarmPlayer()
{
    AlarmOutput* output = m_output;
    QMetaObject::invokeMethod(
        output, [output] { output->stopAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void QtAlarmPlayer::playWave(int waveId)
{
    AlarmOutput* output = m_output;
    QMetaObject::invokeMethod(
        output, [output, waveId] { output->play(waveId); }, Qt::QueuedConnection);
}

int QtAlarmPlayer::decodedWaveCount() const
{
    return m_decoded;
}

} // namespace vek
