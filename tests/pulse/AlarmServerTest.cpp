// The alarm player while its sound server comes and goes: started after the player, paused so that
// it answers nothing, killed and started again under a storm of alarms. Calls must return at once
// throughout, nothing may crash, and sound must be back soon after the server is.
#include "PulseServer.h"
#include "SinkMonitor.h"
#include "platform/pulse/PulseAlarmPlayer.h"
#include "widgets/EmbeddedWaves.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = SinkMonitor::Clock;
using namespace std::chrono_literals;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class AlarmServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.prepare())
            GTEST_SKIP() << "no private folder for a sound server: " << server.error();
        player = std::make_unique<vek::PulseAlarmPlayer>(vek::decodeEmbeddedWaves());
    }
    void TearDown() override
    {
        const auto start = Clock::now();
        player.reset();
        // The player's thread never waits on the server, so it always ends at once.
        EXPECT_LT(Clock::now() - start, 500ms);
    }

    // Starts (or restarts) the server and listens to its sink, then lets the player see it: what
    // the player plays from that moment on is heard.
    std::unique_ptr<SinkMonitor> launch()
    {
        if (!server.launch())
            return nullptr;
        auto monitor = std::make_unique<SinkMonitor>(server, 10);
        if (!monitor->waitListening(5s) || !server.openToPlayers())
            return nullptr;
        return monitor;
    }

    // Calls PlayAlarmSound and returns how long the call took. A call that had to wait for
    // anything (a lock, the player's thread, the server) sleeps: counted in *slept.
    Clock::duration timedCall(int kind, long* slept = nullptr)
    {
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        const auto start = Clock::now();
        PlayAlarmSound(*player, kind);
        const auto took = Clock::now() - start;
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        if (slept)
            *slept += after.ru_nvcsw - before.ru_nvcsw;
        return took;
    }

    PulseServer server;
    std::unique_ptr<vek::PulseAlarmPlayer> player;
};

TEST_F(AlarmServer, AServerStartedAfterThePlayerIsUsedFromTheNextSound)
{
    // No server yet: the alarm is lost, and the call does not wait for it.
    EXPECT_LT(timedCall(1), 20ms);
    std::this_thread::sleep_for(300ms);

    const auto monitor = launch();
    ASSERT_TRUE(monitor) << server.error();
    const auto call = Clock::now();
    EXPECT_LT(timedCall(3), 20ms); // "Bighit"
    const auto loud = monitor->firstLoudAfter(call, 3s);
    ASSERT_TRUE(loud) << "nothing heard after the server started";
    // The next sound connects afresh, as fast as any sound after a silence.
    EXPECT_LT(*loud - call, 200ms) << ms(*loud - call) << " ms";
}

// The player tells whether sound can be heard: at start without a server, that it cannot and why; once
// a server appears, that it can, without a sound being played (it tries again every few seconds); when
// the server goes away, at the next sound. Told only on a change, on the player's own thread, and a
// listener set later hears the state known so far at once.
TEST_F(AlarmServer, TellsWhetherSoundCanBeHeardAndFindsAServerThatAppears)
{
    struct Told
    {
        bool heard;
        std::string why;
        std::thread::id thread;
    };
    std::mutex lock;
    std::vector<Told> told;
    const auto listener = [&](bool heard, const std::string& why) {
        const std::lock_guard<std::mutex> hold(lock);
        told.push_back({heard, why, std::this_thread::get_id()});
    };
    const auto waitFor = [&](std::size_t count, std::chrono::milliseconds within) {
        const auto deadline = Clock::now() + within;
        for (;;) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (told.size() >= count)
                    return true;
            }
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    player->setStateListener(listener);
    // On a busy machine the player may have found no server before the listener was set: then it was
    // told at once, on this thread.
    const bool toldAtOnce = waitFor(1, 0ms);

    ASSERT_TRUE(waitFor(1, 3s)) << "nothing told without a server";
    {
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_FALSE(told[0].heard);
        EXPECT_FALSE(told[0].why.empty());
        EXPECT_EQ(told[0].thread == std::this_thread::get_id(), toldAtOnce);
    }
    // Alarms asked for meanwhile change nothing: it is still the same news.
    EXPECT_LT(timedCall(1), 20ms);
    std::this_thread::sleep_for(500ms);

    const auto monitor = launch();
    ASSERT_TRUE(monitor) << server.error();
    const auto appeared = Clock::now();
    ASSERT_TRUE(waitFor(2, std::chrono::milliseconds(vek::PulseAlarmPlayer::kRetryMs) + 4s))
        << "the server was not found without a sound";
    {
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(told[1].heard);
        EXPECT_TRUE(told[1].why.empty());
        EXPECT_LT(Clock::now() - appeared, std::chrono::milliseconds(vek::PulseAlarmPlayer::kRetryMs) + 4s);
    }

    // A second listener hears the state at once, on the caller's thread.
    std::vector<bool> second;
    player->setStateListener([&](bool heard, const std::string&) { second.push_back(heard); });
    EXPECT_EQ(second, std::vector<bool>{true});
    player->setStateListener(listener);
    ASSERT_TRUE(waitFor(3, 0ms));

    server.kill();
    EXPECT_LT(timedCall(1), 20ms);
    ASSERT_TRUE(waitFor(4, 5s)) << "a sound after the server went did not tell";
    std::this_thread::sleep_for(300ms);
    {
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(told[2].heard) << "the first listener again, told the state at once";
        EXPECT_FALSE(told[3].heard);
        EXPECT_EQ(told.size(), 4u) << "told once per change";
    }
    player->setStateListener({});
}

// A paused server holds its socket and answers nothing, as a hung one does. Sounds asked for
// meanwhile play once it wakes within the player's patience; after a longer pause the player has
// given up, and the next sound connects afresh.
TEST_F(AlarmServer, AHungServerBlocksNoCallAndIsUsedAgainWhenItWakes)
{
    const auto monitor = launch();
    ASSERT_TRUE(monitor) << server.error();

    for (const auto pause : {1500ms, 4500ms}) {
        SCOPED_TRACE(testing::Message() << "paused for " << pause.count() << " ms");
        PlayAlarmSound(*player, 0); // "Anvil", 0.32 s: over before the pause
        std::this_thread::sleep_for(800ms);

        server.pause();
        Clock::duration slowest{};
        const auto paused = Clock::now();
        for (int kind = 0; Clock::now() - paused < pause; kind = (kind + 1) % 14) {
            slowest = std::max(slowest, timedCall(kind));
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_LT(slowest, 20ms) << ms(slowest) << " ms";

        server.resume();
        const auto resumed = Clock::now();
        PlayAlarmSound(*player, 2); // "Bell"
        const auto loud = monitor->firstLoudAfter(resumed, 3s);
        ASSERT_TRUE(loud) << "nothing heard after the server woke";
        EXPECT_LT(*loud - resumed, 2s) << ms(*loud - resumed) << " ms";
        std::this_thread::sleep_for(1600ms); // "Bell" played out
    }
}

// Sounds asked for while a hung server is still to create the one before: each is cut off in turn,
// and once the server wakes the last one plays and every other stream goes.
TEST_F(AlarmServer, SoundsCutOffWhileAHungServerCreatesThemLeaveNothingBehind)
{
    const auto monitor = launch();
    ASSERT_TRUE(monitor) << server.error();
    PlayAlarmSound(*player, 7); // "Jing", 5.25 s
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(server.openStreams(), 1);

    server.pause();
    for (int kind = 1; kind <= 5; ++kind) {
        EXPECT_LT(timedCall(kind), 20ms);
        std::this_thread::sleep_for(100ms);
    }
    server.resume();
    const auto resumed = Clock::now();
    const auto loud = monitor->firstLoudAfter(resumed, 3s);
    ASSERT_TRUE(loud) << "nothing heard after the server woke";
    EXPECT_LT(*loud - resumed, 2s) << ms(*loud - resumed) << " ms";
    // The cut-off ones went before the last one's samples were sent.
    EXPECT_EQ(server.openStreams(), 1);

    // "Incoming", the last, is 0.59 s long; then nothing of the player stays on the server.
    bool closed = false;
    for (int i = 0; i < 60 && !closed; ++i) {
        std::this_thread::sleep_for(50ms);
        closed = server.openStreams() == 0 && server.playerConnections() == 0;
    }
    EXPECT_TRUE(closed) << server.openStreams() << " streams and " << server.playerConnections()
                        << " connections left";
}

// 2000 calls from three threads (two boards and the preview), each waiting a random 0 to 200 ms
// between its calls, with random kinds, fallback included; meanwhile the server is killed twice
// and started again a few seconds later.
TEST_F(AlarmServer, SurvivesTwoCrashesOfTheServerUnderAStormOfAlarms)
{
    auto monitor = launch();
    ASSERT_TRUE(monitor) << server.error();

    constexpr int kCalls = 2000;
    constexpr int kCallers = 3;
    std::atomic<int> callsLeft{kCalls};
    std::atomic<bool> failed{false};
    std::vector<std::vector<double>> durations(kCallers); // ms, one list per caller
    std::vector<long> slept(kCallers, 0);
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            std::mt19937 random(seed + unsigned(t));
            std::uniform_int_distribution<int> interval(0, 200);
            std::uniform_int_distribution<int> kind(-1, vek::kAlarmSoundCount);
            while (callsLeft.fetch_sub(1) > 0 && !failed.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(interval(random)));
                durations[std::size_t(t)].push_back(ms(timedCall(kind(random), &slept[std::size_t(t)])));
            }
        });
    }

    int mostStreams = 0;
    const auto watchStreams = [&](Clock::duration span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            mostStreams = std::max(mostStreams, server.openStreams());
            std::this_thread::sleep_for(200ms);
        }
    };

    for (int crash = 0; crash < 2; ++crash) {
        SCOPED_TRACE(testing::Message() << "crash " << crash + 1);
        watchStreams(crash == 0 ? 5s : 12s);
        monitor.reset();
        server.kill();
        std::this_thread::sleep_for(2500ms); // alarms go on into the void
        monitor = launch();
        if (!monitor) {
            failed.store(true);
            FAIL() << "the server did not start again: " << server.error();
        }
        const auto back = server.openedAt();
        const auto loud = monitor->firstLoudAfter(back, 4s);
        EXPECT_TRUE(loud) << "nothing heard after the server came back";
        if (loud) {
            EXPECT_LT(*loud - back, 2s) << ms(*loud - back) << " ms";
            std::printf("heard %.0f ms after the server came back\n", ms(*loud - back));
        }
    }
    while (callsLeft.load() > 0)
        watchStreams(1s);
    for (std::thread& caller : callers)
        caller.join();

    std::vector<double> all;
    for (const auto& list : durations)
        all.insert(all.end(), list.begin(), list.end());
    ASSERT_EQ(all.size(), std::size_t(kCalls));
    std::sort(all.begin(), all.end());
    long sleeps = 0;
    for (long n : slept)
        sleeps += n;
    std::printf(
        "%zu calls: median %.3f  99%% %.3f  max %.3f ms, %ld slept; at most %d streams open at once\n",
        all.size(), all[all.size() / 2], all[all.size() * 99 / 100], all.back(), sleeps, mostStreams);
    // A call posts a request and returns: it never waits for the player's thread or the server.
    // Yet on a shared machine a page fault now and then sleeps too, so a handful of sleeps is
    // allowed; a call that waited on anything would sleep in most calls. Wall time is bounded
    // loosely, as a busy machine may pre-empt a caller for a while: a blocked call takes seconds.
    EXPECT_LE(sleeps, kCalls / 100);
    EXPECT_LT(all.back(), 100.0);
    // One sound plays, one may be cut off while the server creates it: nothing piles up.
    EXPECT_LE(mostStreams, 3);

    // Still sounding, and silent again afterwards with nothing left open on the server.
    std::this_thread::sleep_for(1s);
    const auto call = Clock::now();
    PlayAlarmSound(*player, 0);
    const auto loud = monitor->firstLoudAfter(call, 2s);
    EXPECT_TRUE(loud && *loud - call < 1s);
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {
        std::this_thread::sleep_for(50ms);
        closed = server.openStreams() == 0;
    }
    EXPECT_TRUE(closed) << "a stream stayed open after the last sound";
}

} // namespace
