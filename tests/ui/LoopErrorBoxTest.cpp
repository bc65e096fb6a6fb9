// A board loop that cannot start is shown to the player in a message box with its text and an OK
// button; the page goes on with the other loops.
#include "tests/boards/BuiltinBoards.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/BuiltinPages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

// Refuses the loops whose numbers (1 to 5) it is given; starts the others.
class RefusingStarter : public vek::LoopThreadStarter
{
public:
    explicit RefusingStarter(std::set<int> refused) : m_refused(std::move(refused)) {}
    bool start(int loopNumber, std::function<void()> body, std::thread& thread) override
    {
        if (m_refused.count(loopNumber) != 0)
            return false;
        return standard().start(loopNumber, std::move(body), thread);
    }

private:
    std::set<int> m_refused;
};

class RefusedPage : public CDlgHyulpoong
{
public:
    RefusedPage(vek::AlarmPlayer& alarm, std::set<int> refused)
        : CDlgHyulpoong(alarm), m_starter(std::move(refused))
    {
    }

protected:
    std::unique_ptr<vek::Board> makeBoard(vek::BoardDisplay& display, vek::TimeSource& time,
                                          vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors) override
    {
        return std::make_unique<vek::HyulpoongBoard>(display, time, alarm, errors, m_starter);
    }

private:
    RefusingStarter m_starter;
};

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SeenBox
{
    QString text;
    QStringList buttons;
};

// Reads every message box that opens while `run` runs, then presses its OK button.
std::vector<SeenBox> boxesWhile(const std::function<void()>& run)
{
    std::vector<SeenBox> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        SeenBox entry{box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            entry.buttons << button->text().remove(QLatin1Char('&'));
        seen.push_back(entry);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    run();
    return seen;
}

} // namespace

TEST(LoopErrorBoxTest, EachLoopThatCannotStartGetsItsBoxAndTheOthersRun)
{
    vek::test::RecordingAlarmPlayer player;
    QWidget tab;
    RefusedPage page(player, {2, 5});
    const auto seen = boxesWhile([&] { page.Create(&tab); });

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("thread 2Error"));
    EXPECT_EQ(seen[1].text, QStringLiteral("thread 5 Error"));
    for (const SeenBox& box : seen)
        EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});

    // The clock loop started all the same: its text reaches the page.
    const QString before = page.clockLabel().text();
    for (int i = 0; i < 150 && page.clockLabel().text() == before; ++i)
        wait(10);
    EXPECT_TRUE(page.clockLabel().text().startsWith(QStringLiteral("현재 시간 : ")));
    page.StopLoops();
}
