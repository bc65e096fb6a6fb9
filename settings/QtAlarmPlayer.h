#pragma once

#include "settings/AlarmSound.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QThread>

namespace vek {

class AlarmOutput;

// The alarm player on Qt Multimedia. The fifteen embedded waves are decoded once, here; sounds are
// played on a thread of the player's own, one audio stream at a time, opened when a sound starts
// and closed when it ends, so an idle overlay holds no stream. playWave only posts a request.
class QtAlarmPlayer final : public AlarmPlayer
{
public:
    QtAlarmPlayer();
    ~QtAlarmPlayer() override;
    QtAlarmPlayer(const QtAlarmPlayer&) = delete;
    QtAlarmPlayer& operator=(const QtAlarmPlayer&) = delete;

    void playWave(int waveId) override;

    // Number of waves that decoded (15 when the resources are intact).
    int decodedWaveCount() const;

private:
    QThread m_thread;
    AlarmOutput* m_output = nullptr; // lives on m_thread
    int m_decoded = 0;
};

// Decoded samples of one wave, ready for an audio sink.
struct PcmWave
{
    QAudioFormat format;
    QByteArray samples;
};
// Reads a RIFF wave; an invalid format for anything that is not 8- or 16-bit PCM.
PcmWave decodePcmWave(const QByteArray& riff);

} // namespace vek
