// The main window with a session keeper: a whole file brings back the boards, the tab and the window's
// place; a cut one gives a clean start with a line on the settings page; a tab change is written.
#include "app/CVekDozov2Dlg.h"
#include "core/session/SessionKeeper.h"
#include "tests/sounds/RecordingAlarmPlayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Whole seconds since the Unix epoch, the scale on which the tests write a slot's due time into
// the session text.
std::int64_t epochNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each test passes session text to start(), which puts it on disk, loads it through a real keeper
// and opens the window on it. The test then inspects the window, and fileText() reads back what
// the keeper wrote.
class SessionWindowTest : public ::testing::Test
{
protected:
    // The order matters: the file is complete before load() reads it, and the window has its
    // session before OnInitDialog() runs.
    void start(const std::string& content)
    {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath(QStringLiteral("Vek Timer Session.ini")).toStdString();
        QFile file(QString::fromStdString(m_path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), qint64(content.size()));
        file.close();
        m_keeper = std::make_unique<vek::SessionKeeper>(m_path);
        m_keeper->load();
        m_window = std::make_unique<CVekDozov2Dlg>(m_player, nullptr);
        m_window->SetSession(m_keeper.get());
        m_window->OnInitDialog();
    }

    void TearDown() override
    {
        // The window was given the keeper as a raw pointer, so the keeper is detached first and
        // destroyed last.
        m_keeper->attach({});
        m_window.reset();
        m_keeper.reset();
    }

    // A file that cannot be opened reads as an empty string.
    std::string fileText() const
    {
        QFile file(QString::fromStdString(m_path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_folder;
    std::string m_path;
    std::unique_ptr<vek::SessionKeeper> m_keeper;
    // Declared before the window, which is constructed with it, so it is destroyed after it.
    vek::test::RecordingAlarmPlayer m_player;
    std::unique_ptr<CVekDozov2Dlg> m_window;
};

TEST_F(SessionWindowTest, AWholeFileBringsBackTheBoardsTheTabAndThePlace)
{
    const std::int64_t now = epochNow();
    start("[VekTimerSession]\nVersion=1\nTab=2\nWindow=40,50\n[Hyulpoong]\nMinusTen=1\nSlot=5," +
          std::to_string(now + 600) + ",-10\n[Buyodo]\nMinusTen=0\nKilled=4\nSlot=1," +
          std::to_string(now + 300) + ",0\n[End]\n");
    CVekDozov2Dlg& w = *m_window;
    EXPECT_EQ(w.tab().GetCurSel(), 2);
    // Tab 2 shows board page 1: the board's index is one below the tab's.
    EXPECT_EQ(w.shownPage(), &w.boardPage(1));
    EXPECT_TRUE(w.boardPage(1).board().pageVisible()) << "the keypad acts on it from the start";
    EXPECT_FALSE(w.boardPage(0).board().pageVisible());
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    for (const vek::StatusLine line :
         {vek::StatusLine::SettingsNote, vek::StatusLine::SessionNote, vek::StatusLine::SessionWrite})
        EXPECT_TRUE(w.help().statusText(line).isEmpty());

    const auto hyulpoong = w.boardPage(0).board().snapshot();
    EXPECT_TRUE(hyulpoong.minusTen);
    EXPECT_TRUE(hyulpoong.slots[4].running);
    // The due time was set to now + 600 before the window opened, so the seconds left may have
    // dropped slightly; the margin of 2 covers a slow start.
    EXPECT_NEAR(hyulpoong.slots[4].due - hyulpoong.daySecond, 600, 2);
    EXPECT_EQ(hyulpoong.slots[4].correction, -10);
    const auto buyodo = w.boardPage(1).board().snapshot();
    EXPECT_TRUE(buyodo.slots[0].running);
    // The file counts slots from 1 and the snapshot from 0, so Killed=4 is found in slots[3].
    EXPECT_EQ(buyodo.slots[3].state, vek::Board::kKilled);
    QApplication::processEvents();
    EXPECT_TRUE(w.boardPage(0).minusTenBox().isChecked());

    // A tab change writes the session; the timers stay in it.
    w.tab().SetCurSel(1);
    QApplication::processEvents();
    // Flushing makes the keeper write now, so the file can be read straight away.
    m_keeper->flush();
    const auto written = vek::parseSession(fileText());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->tab, 1);
    EXPECT_EQ(written->window, (vek::WindowPlace{40, 50}));
    // Asserted because the next line indexes the first entry; its key is 5, the file's own number,
    // not the snapshot's index 4.
    ASSERT_EQ(written->board("hyulpoong").running.size(), 1u);
    EXPECT_EQ(written->board("hyulpoong").running[0].key, 5);
}

TEST_F(SessionWindowTest, ACutFileGivesACleanStartThatSaysSoBelowTheSettingsNote)
{
    // The text stops inside the Slot line and has no [End]. Tab=2 is intact, yet the window opens
    // on tab 0: a cut file is dropped as a whole.
    start("[VekTimerSession]\nVersion=1\nTab=2\n[Hyulpoong]\nMinusTen=0\nSlot=5,17");
    CVekDozov2Dlg& w = *m_window;
    EXPECT_EQ(w.tab().GetCurSel(), 0);
    EXPECT_FALSE(w.boardPage(0).board().snapshot().slots[4].running);
    const QString note = w.help().statusText(vek::StatusLine::SessionNote);
    EXPECT_TRUE(note.contains(QStringLiteral("세션 파일")));
    // Kept aside under a name of its own, which the note gives, never overwritten.
    const QStringList aside =
        QDir(m_folder.path()).entryList({QStringLiteral("Vek Timer Session.ini.unreadable-*")});
    // Exactly one copy is required before aside[0] is used.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(note.contains(aside[0]));
    QFile kept(m_folder.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(),
              "[VekTimerSession]\nVersion=1\nTab=2\n[Hyulpoong]\nMinusTen=0\nSlot=5,17");

    // The clean start left tab 0 selected, so choosing 2 is a real change that causes a write.
    w.tab().SetCurSel(2);
    QApplication::processEvents();
    m_keeper->flush();
    EXPECT_TRUE(vek::parseSession(fileText()).has_value()) << "a whole new file at the next change";
}

TEST_F(SessionWindowTest, APlaceOffEveryScreenIsNotUsed)
{
    start("[VekTimerSession]\nVersion=1\nTab=0\nWindow=90000,90000\n[Hyulpoong]\nMinusTen=0\n[Buyodo]\n"
          "MinusTen=0\n[End]\n");
    // Checks only that the stored place was refused, not where the window lands instead.
    EXPECT_NE(m_window->pos(), QPoint(90000, 90000));
}

} // namespace
