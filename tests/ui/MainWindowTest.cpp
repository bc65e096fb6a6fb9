// The main window as the settings page and the key listener drive it: the option messages and the
// window effects behind them, the page switch with the boards' pictures, the sizing rule and the key
// records.
#include "app/CVekDozov2Dlg.h"
#include "core/ResourceIds.h"
#include "core/keys/HookKeyRecord.h"
#include "core/voice/VoiceAnnouncer.h"
#include "core/voice/VoiceCache.h"
#include "core/voice/VoiceWorker.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/FakeKeyListener.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The window's settings page reads the program's own record, from the working directory of the first
// window: main() moves into an empty folder, so every window here starts from the defaults.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<CVekDozov2Dlg>(m_player, nullptr);
        m_window->OnInitDialog();
    }

    void TearDown() override { m_window.reset(); }

    CVekDozov2Dlg& window() { return *m_window; }

    void selectTab(int position)
    {
        m_window->tab().SetCurSel(position);
        QApplication::processEvents();
    }

    vek::test::RecordingAlarmPlayer m_player; // outlives the window, as the application's does
    // Hears no desktop keys; a test that sends key records makes its window with it. Declared before
    // the window, which removes it when it goes.
    FakeKeyListener m_keys;
    std::unique_ptr<CVekDozov2Dlg> m_window;
};

TEST_F(MainWindowTest, StartsOnTheSettingsPageWithTheDefaultOptionsApplied)
{
    CVekDozov2Dlg& w = window();
    EXPECT_EQ(w.tab().GetCurSel(), 0);
    EXPECT_EQ(w.tab().tabBar()->count(), 3);
    EXPECT_EQ(w.tab().tabBar()->tabText(0), QStringLiteral("시작하기전에..."));
    EXPECT_EQ(w.tab().tabBar()->tabText(1), QStringLiteral("혈풍사막"));
    EXPECT_EQ(w.tab().tabBar()->tabText(2), QStringLiteral("부유도"));
    EXPECT_EQ(w.shownPage(), &w.help());
    EXPECT_FALSE(w.help().isHidden());
    EXPECT_TRUE(w.boardPage(0).isHidden());
    EXPECT_TRUE(w.boardPage(1).isHidden());

    // No settings file: see-through background, on top, opacity 100, "Beam", mouse on, alarm on.
    EXPECT_TRUE(w.transparentBackground());
    EXPECT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::ColourKey);
    EXPECT_EQ(w.effects().alpha(), 255);
    EXPECT_TRUE(w.effects().staysOnTop());
    EXPECT_TRUE(w.alarmSwitch());
    for (vek::Board* board : {&w.boardPage(0).board(), &w.boardPage(1).board()}) {
        EXPECT_EQ(board->alarmKind(), 1);
        EXPECT_EQ(board->mouseOption(), 1);
        EXPECT_TRUE(board->alarmSwitch());
    }
}

// ---------------------------------------------------------------------------------------------------
// Opacity in alpha mode.

struct AlphaCase
{
    std::int32_t percent;
    int alpha;
};

void PrintTo(const AlphaCase& c, std::ostream* os)
{
    *os << c.percent << " %";
}

class OpacityTest : public MainWindowTest, public ::testing::WithParamInterface<AlphaCase>
{
};

TEST_P(OpacityTest, GivesTheWholeWindowItsAlpha)
{
    const AlphaCase c = GetParam();
    window().setTransparentBackground(0);
    window().setOpacity(c.percent);
    EXPECT_EQ(window().layeredMode(), CVekDozov2Dlg::LayeredMode::Alpha);
    EXPECT_EQ(window().effects().alpha(), c.alpha);
    EXPECT_NEAR(window().windowOpacity(), c.alpha / 255.0, 0.005);
    EXPECT_EQ(CVekDozov2Dlg::AlphaForPercent(c.percent), c.alpha);
}

// Over 100 % stays opaque and under 0 % stays invisible, rather than wrapping around eight bits.
INSTANTIATE_TEST_SUITE_P(Percents, OpacityTest,
                         ::testing::Values(AlphaCase{30, 76}, AlphaCase{50, 127}, AlphaCase{60, 153},
                                           AlphaCase{100, 255}, AlphaCase{0, 0}, AlphaCase{101, 255},
                                           AlphaCase{200, 255}, AlphaCase{-5, 0}));

TEST_F(MainWindowTest, ColourKeyModeComesAtOnceAndLeavesOnlyWithTheNextOpacity)
{
    CVekDozov2Dlg& w = window();
    window().setTransparentBackground(0);
    window().setOpacity(50);
    ASSERT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::Alpha);
    ASSERT_EQ(w.effects().alpha(), 127);

    // On: colour key at once, the window fully opaque.
    window().setTransparentBackground(5);
    EXPECT_TRUE(w.transparentBackground());
    EXPECT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::ColourKey);
    EXPECT_EQ(w.effects().alpha(), 255);

    // An opacity in colour-key mode changes nothing that shows.
    window().setOpacity(40);
    EXPECT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::ColourKey);
    EXPECT_EQ(w.effects().alpha(), 255);

    // Off only clears the flag: the colour key stays until the next opacity.
    window().setTransparentBackground(0);
    EXPECT_FALSE(w.transparentBackground());
    EXPECT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::ColourKey);
    EXPECT_EQ(w.effects().alpha(), 255);

    window().setOpacity(60);
    EXPECT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::Alpha);
    EXPECT_EQ(w.effects().alpha(), 153);
}

TEST_F(MainWindowTest, OptionsReachBothBoardsAndTheWindow)
{
    CVekDozov2Dlg& w = window();
    vek::Board* boards[] = {&w.boardPage(0).board(), &w.boardPage(1).board()};

    window().setTopmost(0);
    EXPECT_FALSE(w.effects().staysOnTop());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    window().setTopmost(7);
    EXPECT_TRUE(w.effects().staysOnTop());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

    window().setAlarmKind(-1);
    for (vek::Board* board : boards)
        EXPECT_EQ(board->alarmKind(), -1);
    window().setAlarmKind(13);
    for (vek::Board* board : boards)
        EXPECT_EQ(board->alarmKind(), 13);

    window().setMouseOption(2);
    for (vek::Board* board : boards)
        EXPECT_EQ(board->mouseOption(), 2);
    EXPECT_FALSE(w.boardPage(0).slotButton(1)->testAttribute(Qt::WA_TransparentForMouseEvents));
    window().setMouseOption(0);
    for (vek::Board* board : boards)
        EXPECT_EQ(board->mouseOption(), 0);
    EXPECT_TRUE(w.boardPage(0).slotButton(1)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(w.boardPage(1).slotButton(1)->testAttribute(Qt::WA_TransparentForMouseEvents));

    window().setAlarmSwitch(0);
    EXPECT_FALSE(w.alarmSwitch());
    for (vek::Board* board : boards)
        EXPECT_FALSE(board->alarmSwitch());
    window().setAlarmSwitch(3);
    EXPECT_TRUE(w.alarmSwitch());
    for (vek::Board* board : boards)
        EXPECT_TRUE(board->alarmSwitch());
}

// "음성 알림" hands the announcer to both boards and has the worker prepare the voice; what the preparation
// found reaches the settings page; "알람 On/Off" silences the announcer too.
TEST(MainWindowVoiceTest, TheOptionConnectsTheBoardsToTheAnnouncerAndPreparesTheVoice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // One recording of the player's own, and one file that is none.
    vek::PcmWave tone{1, 22050, 16, {}};
    for (int n = 0; n < 22050 / 2; ++n) {
        const auto sample = std::int16_t(12000 * std::sin(n * 0.125));
        tone.samples.push_back(static_cast<unsigned char>(sample & 0xff));
        tone.samples.push_back(static_cast<unsigned char>((sample >> 8) & 0xff));
    }
    const std::vector<unsigned char> riff = tone.encode();
    std::ofstream(folder.filePath(QStringLiteral("혈돼.wav")).toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(riff.data()), std::streamsize(riff.size()));
    std::ofstream(folder.filePath(QStringLiteral("월각수.wav")).toStdString()) << "not a wave";

    vek::test::RecordingAlarmPlayer player;
    vek::VoiceCache cache;
    vek::VoiceWorker worker(
        cache, [] { return std::unique_ptr<vek::VoiceSynthesiser>(); }, folder.path().toStdString());
    vek::VoiceAnnouncer announcer(player, cache);
    {
        CVekDozov2Dlg w(player, nullptr);
        w.SetVoice(&announcer, &worker);
        w.OnInitDialog();
        vek::Board* boards[] = {&w.boardPage(0).board(), &w.boardPage(1).board()};
        EXPECT_FALSE(w.spokenAlarm()) << "off unless the settings say so";
        for (vek::Board* board : boards)
            EXPECT_EQ(board->spokenAlarm(), nullptr);
        EXPECT_FALSE(worker.lastPreparation()) << "nothing is prepared while the voice is off";

        w.setSpokenAlarm(1);
        EXPECT_TRUE(w.spokenAlarm());
        for (vek::Board* board : boards)
            EXPECT_EQ(board->spokenAlarm(), &announcer);
        ASSERT_TRUE(worker.waitIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(worker.lastPreparation());
        EXPECT_TRUE(cache.hasRecorded(vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6)));
        const auto note = [&] { return w.help().statusText(vek::StatusLine::Voice); };
        QElapsedTimer waited;
        waited.start();
        while (note().isEmpty() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(note().contains(QStringLiteral("내 녹음 1개를 씁니다."))) << note().toStdString();
        EXPECT_TRUE(note().contains(QStringLiteral("월각수.wav (PCM WAV 파일이 아니거나 잘렸습니다")))
            << note().toStdString();
        EXPECT_TRUE(note().contains(QStringLiteral("음성 합성을 쓸 수 없어"))) << note().toStdString();

        w.setAlarmSwitch(0);
        EXPECT_FALSE(announcer.alarmSwitch());
        w.setAlarmSwitch(1);
        EXPECT_TRUE(announcer.alarmSwitch());

        w.setSpokenAlarm(0);
        EXPECT_FALSE(w.spokenAlarm());
        for (vek::Board* board : boards)
            EXPECT_EQ(board->spokenAlarm(), nullptr);
        EXPECT_TRUE(note().isEmpty()) << "the recordings are not used while the voice is off";
    }
    // The window is gone before the worker: a preparation asked for now tells no one.
    ASSERT_TRUE(worker.prepare());
    ASSERT_TRUE(worker.waitIdle(std::chrono::seconds(10)));
}

// ---------------------------------------------------------------------------------------------------
// Page switch.

TEST_F(MainWindowTest, EachTabShowsOnePageAndEveryChangeReloadsBothPictures)
{
    CVekDozov2Dlg& w = window();
    ASSERT_TRUE(w.transparentBackground());
    // Before the first tab change the boards keep the pictures they were made with.
    EXPECT_EQ(w.boardPage(0).backgroundIsColourKey(), false);

    struct Step
    {
        int tab;
        int transparent; // sent just before the tab change, -1 for none
        QWidget* shown;
        bool hyulpoongSeeThrough, buyodoSeeThrough; // the colour-key picture, or the map
    };
    const Step steps[] = {
        {1, -1, &w.boardPage(0), true, true},
        {2, -1, &w.boardPage(1), true, true},
        // Pictures follow the flag at the tab change, also when the settings page is the one shown.
        {0, 0, &w.help(), false, false},
        {2, -1, &w.boardPage(1), false, false},
        {1, 1, &w.boardPage(0), true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("tab " + std::to_string(step.tab));
        if (step.transparent >= 0) {
            window().setTransparentBackground(step.transparent);
            // The flag alone does not touch the boards.
            EXPECT_NE(w.boardPage(0).backgroundIsColourKey(), step.hyulpoongSeeThrough);
        }
        selectTab(step.tab);
        EXPECT_EQ(w.shownPage(), step.shown);
        EXPECT_EQ(w.help().isHidden(), step.shown != &w.help());
        EXPECT_EQ(w.boardPage(0).isHidden(), step.shown != &w.boardPage(0));
        EXPECT_EQ(w.boardPage(1).isHidden(), step.shown != &w.boardPage(1));
        EXPECT_EQ(w.boardPage(0).backgroundIsColourKey(), step.hyulpoongSeeThrough);
        EXPECT_EQ(w.boardPage(1).backgroundIsColourKey(), step.buyodoSeeThrough);
    }

    // Selecting the tab already selected is no change: the pictures stay as they are.
    window().setTransparentBackground(0);
    selectTab(1);
    EXPECT_EQ(w.boardPage(0).backgroundIsColourKey(), true);
    EXPECT_EQ(w.shownPage(), &w.boardPage(0));
}

// In colour-key mode a board on the magenta picture is cut out of the window but for its controls and
// the row of tab captions, so clicks there reach the window beneath; the settings page stays whole.
TEST_F(MainWindowTest, ColourKeyCutsOutTheBoardBackgroundOnly)
{
    CVekDozov2Dlg& w = window();
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.layeredMode(), CVekDozov2Dlg::LayeredMode::ColourKey);
    EXPECT_TRUE(w.effects().shape().isEmpty()) << "settings page shown: nothing is cut out";

    selectTab(1);
    const QRegion shape = w.effects().shape();
    ASSERT_FALSE(shape.isEmpty());
    const QPoint tabCaption = w.tab().tabBar()->mapTo(&w, w.tab().tabBar()->tabRect(1).center());
    EXPECT_TRUE(shape.contains(tabCaption));
    for (int key = 1; key <= 9; ++key) {
        const vek::SlotButton* button = w.boardPage(0).slotButton(key);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(shape.contains(button->mapTo(&w, button->rect().center()))) << "slot " << key;
    }
    // Every other pixel of the window goes: the page's background, and the window's own strip outside
    // the tab control (below it), which would otherwise show as a line under the board.
    const QRegion controls =
        w.boardPage(0).controlsRegion().translated(w.boardPage(0).mapTo(&w, QPoint(0, 0)));
    const QRect captions(w.tab().tabBar()->mapTo(&w, QPoint(0, 0)), w.tab().tabBar()->size());
    ASSERT_LT(w.tab().geometry().bottom(), w.rect().bottom()) << "the window has a strip below its tabs";
    int cutOut = 0;
    for (int y = 0; y < w.height(); y += 7)
        for (int x = 0; x < w.width(); x += 7) {
            const QPoint at(x, y);
            if (captions.contains(at) || controls.contains(at))
                continue;
            EXPECT_FALSE(shape.contains(at)) << x << "," << y;
            ++cutOut;
        }
    for (int x = 0; x < w.width(); x += 3)
        EXPECT_FALSE(shape.contains(QPoint(x, w.rect().bottom()))) << "bottom row at " << x;
    EXPECT_GT(cutOut, 100);

    selectTab(0);
    EXPECT_TRUE(w.effects().shape().isEmpty());

    // Back in alpha mode nothing is cut out, even on a board.
    window().setTransparentBackground(0);
    window().setOpacity(100);
    selectTab(2);
    EXPECT_EQ(w.boardPage(1).backgroundIsColourKey(), false);
    EXPECT_TRUE(w.effects().shape().isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// Sizing drag: never under 300 x 395 pixels, the dragged edge moves.

struct SizingCase
{
    const char* name;
    QRect proposed;
    Qt::Edges edges;
    QRect expected;
};

void PrintTo(const SizingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SizingTest : public ::testing::TestWithParam<SizingCase>
{
};

TEST_P(SizingTest, KeepsTheMinimumSize)
{
    const SizingCase& c = GetParam();
    EXPECT_EQ(CVekDozov2Dlg::ClampSizingRect(c.proposed, c.edges), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SizingTest,
    ::testing::Values(SizingCase{"BottomRight", QRect(100, 100, 200, 300), Qt::RightEdge | Qt::BottomEdge,
                                 QRect(100, 100, 300, 395)},
                      SizingCase{"Left", QRect(100, 100, 200, 500), Qt::LeftEdge, QRect(0, 100, 300, 500)},
                      SizingCase{"TopLeft", QRect(100, 100, 200, 300), Qt::TopEdge | Qt::LeftEdge,
                                 QRect(0, 5, 300, 395)},
                      SizingCase{"TopRight", QRect(100, 100, 200, 300), Qt::TopEdge | Qt::RightEdge,
                                 QRect(100, 5, 300, 395)},
                      SizingCase{"BottomLeft", QRect(100, 100, 250, 390), Qt::BottomEdge | Qt::LeftEdge,
                                 QRect(50, 100, 300, 395)},
                      SizingCase{"Top", QRect(100, 100, 400, 10), Qt::TopEdge, QRect(100, -285, 400, 395)},
                      SizingCase{"LargeEnough", QRect(10, 20, 300, 395), Qt::LeftEdge | Qt::TopEdge,
                                 QRect(10, 20, 300, 395)}),
    [](const ::testing::TestParamInfo<SizingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Key records.

// Waits, serving the event loop, until the board's slot may be started by a key.
bool waitForPulse(vek::Board& board, int key)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QApplication::processEvents();
        if (board.snapshot().slots[std::size_t(key - 1)].pulse >= vek::Board::kPulseThreshold)
            return true;
        QThread::msleep(20);
    }
    return false;
}

TEST(MainWindowPlacement, PagesStartBelowTheTabCaptionsBeforeAnyResize)
{
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player, nullptr);
    window.OnInitDialog();
    const int captions = window.tab().captionHeight();
    ASSERT_GT(captions, 0);
    for (QWidget* page : {static_cast<QWidget*>(&window.help()), static_cast<QWidget*>(&window.boardPage(0)),
                          static_cast<QWidget*>(&window.boardPage(1))})
        EXPECT_EQ(page->y(), captions) << page->objectName().toStdString();
}

TEST_F(MainWindowTest, KeyRecordsShorterThanTwelveBytesAreIgnored)
{
    m_window = std::make_unique<CVekDozov2Dlg>(m_player, &m_keys);
    m_window->OnInitDialog();
    ASSERT_TRUE(m_keys.installed());
    CVekDozov2Dlg& w = window();
    w.show();
    selectTab(1);
    vek::Board& shown = w.boardPage(0).board();
    vek::Board& hidden = w.boardPage(1).board();
    ASSERT_TRUE(waitForPulse(shown, 5));

    unsigned char bytes[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(HookKeyRecord{0x65, 1}, bytes); // keypad 5 pressed

    m_keys.deliver(bytes, sizeof bytes - 1);
    m_keys.deliver(nullptr, sizeof bytes);
    m_keys.deliver(bytes, 0);
    EXPECT_FALSE(shown.snapshot().slots[4].running);
    EXPECT_GE(shown.snapshot().slots[4].pulse, vek::Board::kPulseThreshold) << "no press reached the board";

    m_keys.deliver(bytes, sizeof bytes);
    EXPECT_TRUE(shown.snapshot().slots[4].running);
    EXPECT_FALSE(hidden.snapshot().slots[4].running) << "the hidden board ignores keys";

    // A longer block carries the record in its first twelve bytes.
    unsigned char longer[16] = {};
    vek::encodeHookKeyRecord(HookKeyRecord{0x2E, 1}, bytes); // Delete: reset
    std::memcpy(longer, bytes, sizeof bytes);
    m_keys.deliver(longer, sizeof longer);
    EXPECT_FALSE(shown.snapshot().slots[4].running);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The alarm player.

// Waits, serving the event loop, until the condition holds; false after five seconds.
template <typename Condition> bool waitUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QApplication::processEvents();
        if (condition())
            return true;
        QThread::msleep(20);
    }
    return condition();
}

// The window hands the player it was given to both boards and to the settings page's preview, and once
// the window is gone no call reaches it: the boards' loops ended with their pages.
TEST_F(MainWindowTest, TheBoardsAndThePreviewPlayOnTheWindowsPlayerAndNothingAfterTheWindow)
{
    CVekDozov2Dlg& w = window();
    w.show();

    w.help().soundList().setCurrentIndex(12); // "Sheep"
    w.help().OnPreview();
    EXPECT_EQ(m_player.waves(), std::vector<int>{171});

    // A slot started, then moved ten seconds earlier again and again until it is due in nine seconds at
    // most: it turns Ready, and its board plays the alarm. On 부유도, key 3 (월각수) starts itself.
    const struct
    {
        vek::BoardPage& page;
        int key;
        int kind;
        int wave;
    } boards[] = {{w.boardPage(0), 1, 4, 163}, {w.boardPage(1), 3, 9, 168}};
    for (const auto& b : boards) {
        vek::Board& board = b.page.board();
        const std::size_t slot = std::size_t(b.key - 1);
        board.setAlarmSwitch(true);
        board.setAlarmKind(b.kind);
        ASSERT_TRUE(waitForPulse(board, b.key));
        board.clickSlot(b.key);
        ASSERT_TRUE(board.snapshot().slots[slot].running) << b.page.objectName().toStdString();
        const std::int32_t left = board.snapshot().slots[slot].due - board.snapshot().daySecond;
        board.clickMinusTen(true);
        for (std::int32_t shifted = 0; left - shifted > 9; shifted += 10)
            board.clickSlot(b.key);
        board.clickMinusTen(false);
        EXPECT_TRUE(waitUntil([&] {
            const auto waves = m_player.waves();
            return std::find(waves.begin(), waves.end(), b.wave) != waves.end();
        })) << b.page.objectName().toStdString();
    }

    // Counting on: both boards' loops keep running up to the window's end.
    for (const auto& b : boards)
        b.page.board().clickSlot(b.key + 1);
    m_window.reset();
    m_player.release();
    QThread::msleep(1200); // longer than any loop's sleep
    EXPECT_EQ(m_player.lateCalls(), 0);
}

// Ctrl+Tab and Ctrl+Shift+Tab step through the tabs, round at either end, as in every tabbed window.
TEST_F(MainWindowTest, CtrlTabAndCtrlShiftTabStepThroughTheTabs)
{
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&window(), &event);
        QApplication::processEvents();
        return window().tab().GetCurSel();
    };
    ASSERT_EQ(window().tab().GetCurSel(), 0);
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), 1);
    EXPECT_EQ(window().shownPage(), &window().boardPage(0));
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), 2);
    EXPECT_EQ(window().shownPage(), &window().boardPage(1));
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), 0);
    // Shift+Tab arrives as Backtab, with or without Shift still among the modifiers.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), 2);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier), 1);
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier), 0);
    EXPECT_EQ(window().shownPage(), &window().help());
    // A plain Tab moves the focus, not the tab.
    EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier), 0);
}
