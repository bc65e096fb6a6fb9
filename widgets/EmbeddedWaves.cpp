#include "widgets/EmbeddedWaves.h"

#include "core/sounds/AlarmSound.h"
#include "widgets/Resources.h"

#include <QFile>
#include <mutex>

// The waves are compiled into the static UI library; pull their resource object in explicitly.
static void initWaveResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(sounds); });
}

namespace vek {

std::map<int, PcmWave> decodeEmbeddedWaves()
{
    initWaveResources();
    std::map<int, PcmWave> waves;
    for (const WaveFormat& format : kWaveFormats) {
        QFile file(wavePath(format.waveId));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray riff = file.readAll();
        std::optional<PcmWave> wave = PcmWave::decode(
            reinterpret_cast<const unsigned char*>(riff.constData()), std::size_t(riff.size()));
        if (wave)
            waves.emplace(format.waveId, std::move(*wave));
    }
    return waves;
}

} // namespace vek
