// The voice worker on a synthesiser of the test's own: every piece rendered once, on the thread
// "voice", which also makes and ends the synthesiser; the player's recordings read again on every
// preparation; a missing engine or a failed render leaves the rest working and is said.
#include "core/voice/VoiceWorker.h"

#include "core/voice/VoicePcm.h"
#include "tests/voice/VoiceTestWaves.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string threadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// What the fake synthesisers did, from any thread.
struct SynthLog
{
    std::mutex mutex;
    std::multiset<std::string> texts;
    std::set<std::string> threads; // where they were made, used and destroyed
    std::set<std::string> failing; // texts that render nothing
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
    std::chrono::milliseconds delay{0};

    void note(const std::string& text = {})
    {
        const std::lock_guard lock(mutex);
        threads.insert(threadName());
        if (!text.empty())
            texts.insert(text);
    }
};

// Renders a text as 8-bit 11025 Hz stereo (any format will do; the worker converts): a tone of one
// tenth of a second per byte, with silence around it, which the worker trims.
class FakeSynthesiser final : public vek::VoiceSynthesiser
{
public:
    explicit FakeSynthesiser(SynthLog& log) : m_log(log)
    {
        m_log.note();
        ++m_log.alive;
        ++m_log.made;
    }
    ~FakeSynthesiser() override
    {
        m_log.note();
        --m_log.alive;
    }
    std::optional<vek::PcmWave> render(std::string_view text) override
    {
        m_log.note(std::string(text));
        std::this_thread::sleep_for(m_log.delay);
        {
            const std::lock_guard lock(m_log.mutex);
            if (m_log.failing.count(std::string(text)))
                return std::nullopt;
        }
        vek::PcmWave wave = vek::test::tone(2, 11025, 8, 0.2, 0, 0);
        const vek::PcmWave body = vek::test::tone(2, 11025, 8, 0.1 * double(text.size()), 220, 0.5);
        wave.samples.insert(wave.samples.end(), body.samples.begin(), body.samples.end());
        return wave;
    }

private:
    SynthLog& m_log;
};

class VoiceWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vek-voice-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    vek::VoiceWorker::SynthesiserFactory factory()
    {
        return [this]() -> std::unique_ptr<vek::VoiceSynthesiser> {
            if (m_noEngine)
                return nullptr;
            return std::make_unique<FakeSynthesiser>(m_log);
        };
    }

    void record(const std::string& name, double seconds)
    {
        const vek::test::Bytes riff = vek::test::riffOf(vek::test::tone(1, 44100, 16, seconds, 500, 0.5));
        std::ofstream out(m_folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(riff.data()), std::streamsize(riff.size()));
    }

    fs::path m_folder;
    SynthLog m_log;
    bool m_noEngine = false;
    vek::VoiceCache m_cache;
};

TEST_F(VoiceWorkerTest, RendersEveryPieceOnceOnItsOwnThreadThenLetsTheEngineGo)
{
    vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
    EXPECT_TRUE(worker.waitIdle(0ms)); // nothing asked: no thread, no engine
    EXPECT_EQ(m_log.made, 0);
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    const auto preparation = worker.lastPreparation();
    ASSERT_TRUE(preparation);
    EXPECT_EQ(preparation->rendered, vek::kVoicePieceCount);
    EXPECT_EQ(preparation->synthesised, vek::kVoicePieceCount);
    EXPECT_TRUE(preparation->failed.empty());
    EXPECT_FALSE(preparation->synthesiserMissing);
    EXPECT_TRUE(preparation->folderFound);
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece) {
        const auto speech = m_cache.piece(piece);
        ASSERT_TRUE(speech) << piece;
        EXPECT_TRUE(vek::isVoicePcm(*speech));
        // The tone of the spoken text and 30 ms of the silence before it, to the 10 ms window.
        const double expected = 0.1 * double(vek::voicePieces()[std::size_t(piece)].spoken.size()) + 0.035;
        EXPECT_NEAR(speech->seconds(), expected, 0.01) << piece;
    }
    {
        const std::lock_guard lock(m_log.mutex);
        EXPECT_EQ(m_log.threads, std::set<std::string>{"voice"});
        EXPECT_EQ(m_log.texts.size(), std::size_t(vek::kVoicePieceCount));
        EXPECT_EQ(m_log.texts.count("중앙 돼지 이"), 1u);
    }
    EXPECT_EQ(m_log.alive, 0); // all rendered: the engine is gone

    // Turning the voice on again renders nothing more.
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    EXPECT_EQ(worker.lastPreparation()->rendered, 0);
    EXPECT_EQ(m_log.made, 1);
}

TEST_F(VoiceWorkerTest, RecordingsAreReadAgainOnEveryPreparation)
{
    record("혈돼.wav", 1.0);
    record("혈돼 2.wav", 1.0);
    vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    const int piece = vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6);
    EXPECT_TRUE(m_cache.hasRecorded(piece));
    EXPECT_NEAR(m_cache.piece(piece)->seconds(), 1.0, 0.01);
    const auto preparation = worker.lastPreparation();
    ASSERT_EQ(preparation->notes.size(), 2u);
    EXPECT_EQ(preparation->notes[0].fileName, "혈돼 2.wav");
    EXPECT_EQ(preparation->notes[0].status, vek::VoiceFileStatus::UnknownName);
    EXPECT_EQ(preparation->notes[1].status, vek::VoiceFileStatus::Ok);

    // The player takes it away and drops in another one.
    fs::remove(m_folder / "혈돼.wav");
    record("언덕 돼지.wav", 2.0);
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    EXPECT_FALSE(m_cache.hasRecorded(piece));
    EXPECT_TRUE(m_cache.hasSynthesised(piece));
    EXPECT_TRUE(m_cache.hasRecorded(vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 8)));
}

TEST_F(VoiceWorkerTest, WithoutAnEngineRecordingsStillSpeak)
{
    m_noEngine = true;
    record("대왕고룡.wav", 1.0);
    record("십 초 전.wav", 0.5);
    vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    const auto preparation = worker.lastPreparation();
    EXPECT_TRUE(preparation->synthesiserMissing);
    EXPECT_EQ(preparation->synthesised, 0);
    EXPECT_TRUE(m_cache.utterance(vek::VoiceBoard::Buyodo, vek::voiceSlotBit(1)));
    EXPECT_FALSE(m_cache.utterance(vek::VoiceBoard::Buyodo, vek::voiceSlotBit(0)));

    // The engine installed meanwhile: the next preparation renders.
    m_noEngine = false;
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    EXPECT_EQ(worker.lastPreparation()->synthesised, vek::kVoicePieceCount);
    EXPECT_FALSE(worker.lastPreparation()->synthesiserMissing);
}

TEST_F(VoiceWorkerTest, APieceThatFailsIsSaidAndTriedAgain)
{
    m_log.failing = {"월각수"};
    vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    const int piece = vek::voicePieceOf(vek::VoiceBoard::Buyodo, 2);
    EXPECT_EQ(worker.lastPreparation()->failed, std::vector<int>{piece});
    EXPECT_EQ(worker.lastPreparation()->synthesised, vek::kVoicePieceCount - 1);
    EXPECT_EQ(m_log.alive, 1); // kept for the piece still owed
    {
        const std::lock_guard lock(m_log.mutex);
        m_log.failing.clear();
    }
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    EXPECT_EQ(worker.lastPreparation()->rendered, 1);
    EXPECT_TRUE(m_cache.hasSynthesised(piece));
    EXPECT_EQ(m_log.alive, 0);
    EXPECT_EQ(m_log.made, 1);
}

class CountingListener final : public vek::VoiceWorker::Listener
{
public:
    void voicePrepared(const vek::VoiceWorker::Preparation& preparation) override
    {
        m_thread = threadName();
        m_synthesised = preparation.synthesised;
        ++m_calls;
    }
    std::atomic<int> m_calls{0};
    std::atomic<int> m_synthesised{-1};
    std::string m_thread;
};

TEST_F(VoiceWorkerTest, TellsTheListenerOnItsThread)
{
    CountingListener listener;
    vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
    worker.setListener(&listener);
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(10s));
    worker.setListener(nullptr);
    EXPECT_EQ(listener.m_calls, 1);
    EXPECT_EQ(listener.m_synthesised, vek::kVoicePieceCount);
    EXPECT_EQ(listener.m_thread, "voice");
}

// Closing the overlay while the names are still being rendered waits for one render at most.
TEST_F(VoiceWorkerTest, StopsBetweenTwoPiecesWhenDestroyed)
{
    m_log.delay = 100ms;
    const auto started = std::chrono::steady_clock::now();
    {
        vek::VoiceWorker worker(m_cache, factory(), m_folder.string());
        ASSERT_TRUE(worker.prepare());
        std::this_thread::sleep_for(150ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    EXPECT_EQ(m_log.alive, 0);
    const std::lock_guard lock(m_log.mutex);
    EXPECT_LT(m_log.texts.size(), 5u);
    EXPECT_EQ(m_log.threads, std::set<std::string>{"voice"});
}

} // namespace
