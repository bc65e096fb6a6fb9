// The board's side of the spoken alarm that the scenario files (hy-voice, by-voice) cannot show: the
// announcement comes after the pass's texts with the board's locks released, a restore announces what is
// Ready at once, and the loops announce from the state loop's thread.
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace vek::test {
namespace {

using namespace std::chrono_literals;

// What was heard: the alarm waves and the announcements, in order.
std::vector<std::string> heard(const std::vector<std::string>& lines)
{
    std::vector<std::string> sounds;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(sounds), [](const std::string& line) {
        return line.rfind("alarm", 0) == 0 || line.rfind("say ", 0) == 0;
    });
    return sounds;
}

// Calls back into the board while it is told of an announcement: possible only with its locks released.
class ReentrantVoice : public RecordingDisplay
{
public:
    Board* board = nullptr;
    void announce(VoiceBoard voiceBoard, VoiceSlotMask slots, int alarmKind) override
    {
        ASSERT_NE(board, nullptr);
        const BoardSnapshot shot = board->snapshot();
        // Told after the pass: every slot it names is Ready in the record already.
        for (int index = 0; index < board->slotCount(); ++index) {
            if (slots & voiceSlotBit(index)) {
                EXPECT_EQ(shot.slots[std::size_t(index)].state, Board::kReady) << "key " << index + 1;
            }
        }
        board->clickMinusTen(board->minusTen()); // takes the record lock
        RecordingDisplay::announce(voiceBoard, slots, alarmKind);
    }
};

TEST(BoardVoiceTest, AnnouncesAfterThePassTextsWithTheLocksReleased)
{
    ReentrantVoice voice;
    FakeTimeSource time;
    BuyodoBoard board(voice, time, voice, voice);
    voice.board = &board;
    board.setSpokenAlarm(&voice);
    board.setAlarmKind(2);
    board.setPageVisible(true);
    board.setUpPage();
    time.set(0, 12, 0, 0);
    board.clockPass();
    board.clickSlot(5); // 월석고룡 killed: both birds due 44099, 대왕고룡 43799
    time.set(0, 12, 14, 50);
    board.clockPass();
    board.countdownPass();
    voice.take();
    board.statePass();

    const std::vector<std::string> lines = voice.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "say buyodo 1 4 kind 2") << "one announcement, the last thing the pass does";
    EXPECT_EQ(heard(lines).size(), 1u) << "and no alarm wave";
    const auto readyText = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("text 4 ", 0) == 0 && line.find("READY") != std::string::npos;
    });
    EXPECT_NE(readyText, lines.end()) << "the pass showed the Ready slots first";
}

// 2025-12-15 12:00:00 UTC; the fake clock's local time is UTC.
constexpr std::int64_t kNoon = 1765800000;

struct RestoreCase
{
    const char* name;
    bool voice;
    std::vector<std::string> heard;
};

class BoardVoiceRestoreTest : public ::testing::TestWithParam<RestoreCase>
{
};

// A session with two slots Ready right now and the alarm owed: the restore plays what a pass would.
TEST_P(BoardVoiceRestoreTest, ARestoreSoundsWhatIsReadyAtOnce)
{
    RecordingDisplay display;
    FakeTimeSource time;
    time.set(readingAt(kNoon));
    HyulpoongBoard board(display, time, display, display);
    board.setAlarmKind(5);
    board.setSpokenAlarm(GetParam().voice ? &display : nullptr);
    board.setUpPage();
    BoardSession saved;
    saved.alarmOwedSince = kNoon - 414;
    saved.running = {{2, kNoon + 5, 0}, {7, kNoon + 5, 0}, {9, kNoon + 300, 0}};
    board.restoreSession(saved);

    EXPECT_EQ(heard(display.take()), GetParam().heard);
    EXPECT_FALSE(board.snapshot().alarmPending) << "the owed alarm is settled either way";
    board.statePass();
    EXPECT_TRUE(heard(display.take()).empty()) << "nothing twice";
}

INSTANTIATE_TEST_SUITE_P(VoiceOnAndOff, BoardVoiceRestoreTest,
                         ::testing::Values(RestoreCase{"Voice", true, {"say hyulpoong 2 7 kind 5"}},
                                           RestoreCase{"AlarmRule", false, {"alarm 5"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Notes the thread each announcement came from.
class ThreadNamingVoice : public SpokenAlarm
{
public:
    void announce(VoiceBoard, VoiceSlotMask slots, int) override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        const std::lock_guard lock(m_mutex);
        m_calls.emplace_back(name, slots);
    }
    std::vector<std::pair<std::string, VoiceSlotMask>> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, VoiceSlotMask>> m_calls;
};

// The loops on real threads, the voice switched on while they run and a UI thread clicking meanwhile.
TEST(BoardVoiceLoopsTest, TheStateLoopAnnouncesEachSlotOnceAsItTurnsReady)
{
    RecordingDisplay display;
    ThreadNamingVoice voice;
    FakeTimeSource time;
    HyulpoongBoard board(display, time, display, display);
    board.pageStart();
    ASSERT_TRUE(waitFor([&] { return board.snapshot().slots[0].pulse >= Board::kPulseThreshold; }));
    board.setSpokenAlarm(&voice);
    board.clickSlot(1); // due 43200 + 419
    board.clickSlot(6);
    time.set(0, 12, 6, 55);
    ASSERT_TRUE(waitFor([&] { return !voice.calls().empty(); }));
    std::this_thread::sleep_for(800ms); // two more state passes: nothing new
    board.stopLoops();

    const auto calls = voice.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "hyul-state");
    EXPECT_EQ(calls[0].second, voiceSlotBit(0) | voiceSlotBit(5));
    EXPECT_FALSE(display.contains("alarm")) << "the voice speaks in place of the alarm wave";
}

} // namespace
} // namespace vek::test
