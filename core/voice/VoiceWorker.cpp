#include "core/voice/VoiceWorker.h"

#include "core/voice/VoicePcm.h"

#include <pthread.h>
#include <system_error>

namespace vek {

VoiceWorker::VoiceWorker(VoiceCache& cache, SynthesiserFactory factory, std::string folder)
    : m_cache(cache), m_factory(std::move(factory)), m_folder(std::move(folder))
{
}

VoiceWorker::~VoiceWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool VoiceWorker::prepare()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_requested = true;
        if (!m_thread.joinable()) {
            // std::thread reports a thread the system will not create only by throwing.
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                m_requested = false;
                return false;
            }
        }
    }
    m_changed.notify_all();
    return true;
}

void VoiceWorker::setListener(Listener* listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_listener = listener;
}

std::optional<VoiceWorker::Preparation> VoiceWorker::lastPreparation() const
{
    const std::lock_guard lock(m_mutex);
    return m_last;
}

bool VoiceWorker::waitIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_requested && !m_busy; });
}

void VoiceWorker::run()
{
    pthread_setname_np(pthread_self(), "voice");
    std::unique_ptr<VoiceSynthesiser> synthesiser;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_requested; });
        if (m_stopping)
            break;
        m_requested = false;
        m_busy = true;
        lock.unlock();
        const Preparation preparation = prepareOnce(synthesiser);
        lock.lock();
        m_last = preparation;
        lock.unlock();
        {
            const std::lock_guard listenerLock(m_listenerMutex);
            if (m_listener)
                m_listener->voicePrepared(preparation);
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
    lock.unlock();
    // Made on this thread, so it ends here too.
    synthesiser.reset();
}

VoiceWorker::Preparation VoiceWorker::prepareOnce(std::unique_ptr<VoiceSynthesiser>& synthesiser)
{
    Preparation preparation;
    preparation.folder = m_folder;
    VoiceFolderScan scan = VoiceFolder::scan(m_folder);
    preparation.folderFound = scan.found;
    preparation.notes = std::move(scan.notes);
    for (int piece = 0; piece < kVoicePieceCount; ++piece) {
        std::optional<PcmWave>& recording = scan.recordings[std::size_t(piece)];
        m_cache.setRecorded(piece,
                            recording ? std::make_shared<const PcmWave>(std::move(*recording)) : nullptr);
    }

    // The names never change: each is rendered once, and again only if that failed.
    std::vector<int> missing;
    for (int piece = 0; piece < kVoicePieceCount; ++piece)
        if (!m_cache.hasSynthesised(piece))
            missing.push_back(piece);
    if (!missing.empty() && !synthesiser && m_factory)
        synthesiser = m_factory();
    if (!missing.empty() && !synthesiser)
        preparation.synthesiserMissing = true;

    const auto started = std::chrono::steady_clock::now();
    for (int piece : missing) {
        if (!synthesiser)
            break;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
        const std::optional<PcmWave> rendered = synthesiser->render(voicePieces()[std::size_t(piece)].spoken);
        PcmWave speech = rendered ? trimSilence(toVoicePcm(*rendered)) : PcmWave{};
        if (speech.samples.empty()) {
            preparation.failed.push_back(piece);
            continue;
        }
        m_cache.setSynthesised(piece, std::make_shared<const PcmWave>(std::move(speech)));
        ++preparation.rendered;
    }
    preparation.synthesisTime = std::chrono::steady_clock::now() - started;

    for (int piece = 0; piece < kVoicePieceCount; ++piece)
        preparation.synthesised += m_cache.hasSynthesised(piece) ? 1 : 0;
    if (preparation.synthesised == kVoicePieceCount)
        synthesiser.reset(); // nothing left for it to do
    return preparation;
}

} // namespace vek
