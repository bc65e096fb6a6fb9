#pragma once

#include "core/voice/VoiceCache.h"
#include "core/voice/VoiceFolder.h"
#include "core/voice/VoiceSynthesiser.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vek {

// Gets the voice's speech ready ahead of any announcement, on a thread of its own named "voice": reads
// the player's recordings from the voice folder and has the synthesiser render every piece (every
// slot name of both boards, and the ending) that it has not rendered yet, into the cache. The
// announcer only ever reads the cache, so an announcement never waits for a file or for synthesis.
//
// Threads: prepare(), setListener() and lastPreparation() from any thread (the settings page calls
// prepare() at start when the spoken alarm is on and whenever it is turned on). The synthesiser is made
// by the factory on "voice", used there only, and destroyed there as soon as every piece is rendered,
// so the engine's memory goes once its work is done. The thread starts with the first prepare(): an
// overlay whose spoken alarm stays off never starts it nor loads the engine. The destructor waits for
// the piece being rendered (tens of milliseconds) and stops; the cache must outlive the worker.
class VoiceWorker
{
public:
    using SynthesiserFactory = std::function<std::unique_ptr<VoiceSynthesiser>()>;

    // What a preparation found, for the settings page.
    struct Preparation
    {
        std::string folder;
        bool folderFound = false;
        std::vector<VoiceFileNote> notes; // the folder's files, used or not and why (VoiceFolder::scan)
        bool synthesiserMissing = false;  // the factory gave none: only recordings can speak
        std::vector<int> failed;          // pieces the synthesiser could not render
        int rendered = 0;                 // pieces this preparation rendered
        int synthesised = 0;              // pieces the cache holds rendered speech of, all told
        std::chrono::nanoseconds synthesisTime{0}; // spent rendering in this preparation
    };

    // Told on "voice" at the end of every preparation; it should post what it needs and return.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void voicePrepared(const Preparation& preparation) = 0;
    };

    VoiceWorker(VoiceCache& cache, SynthesiserFactory factory,
                std::string folder = VoiceFolder::standardPath());
    ~VoiceWorker();
    VoiceWorker(const VoiceWorker&) = delete;
    VoiceWorker& operator=(const VoiceWorker&) = delete;

    // Asks for a preparation and returns at once. Requests made while one runs are served by one more.
    // False only when the thread could not be started.
    bool prepare();
    // null to stop telling; waits for a call to the old listener under way, so it may go after this.
    void setListener(Listener* listener);
    std::optional<Preparation> lastPreparation() const;
    // True once no preparation is asked for or under way, waiting up to `timeout`.
    bool waitIdle(std::chrono::milliseconds timeout) const;

private:
    void run();
    Preparation prepareOnce(std::unique_ptr<VoiceSynthesiser>& synthesiser);

    VoiceCache& m_cache;
    const SynthesiserFactory m_factory;
    const std::string m_folder;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_requested = false;
    bool m_busy = false;
    bool m_stopping = false;
    std::optional<Preparation> m_last;
    std::thread m_thread;

    std::mutex m_listenerMutex; // held while the listener is told, and to change it
    Listener* m_listener = nullptr;
};

} // namespace vek
