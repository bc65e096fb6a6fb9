// The board pages as widgets, on Qt's offscreen platform, with their real loops running: what the loops
// and the page's own operations post reaches the controls in order, the "- 10 초" box turns green, and the
// mouse option decides whether the controls take clicks.

#include "boards/SlotButton.h"
#include "core/ResourceIds.h"
#include "core/keys/HookKeyRecord.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/BuiltinPages.h"
#include "widgets/Resources.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the event loop until the condition holds or the time is up; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

HookKeyRecord keyRecord(std::uint32_t virtualKey, bool release)
{
    HookKeyRecord record;
    record.virtualKey = virtualKey;
    record.keyState = release ? -1 : 1;
    return record;
}

// A click as the window system delivers it: to the top-level window, which finds the widget under the
// pointer itself.
void clickAt(QWidget& target)
{
    QWidget* top = target.window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPointF local = QPointF(target.mapTo(top, target.rect().center()));
    const QPointF global = QPointF(top->mapToGlobal(local.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    QCoreApplication::processEvents();
}

const QString kIdle5 = QStringLiteral("[5 Key]\n중앙 돼지2\n");

// A spawn-point page, shown at a fixed size, that records loop start failures instead of showing a box.
class TestHyulpoong : public CDlgHyulpoong
{
public:
    using CDlgHyulpoong::CDlgHyulpoong;
    QStringList loopErrors;

protected:
    void showLoopError(const QString& text) override { loopErrors << text; }
};

class BoardPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = std::make_unique<TestHyulpoong>(player);
        page->Create(nullptr);
        page->resize(420, 460);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        // The pulse counters start at 0: a press within about 170 ms of the page start clears.
        spin(300);
    }

    void TearDown() override
    {
        if (page) {
            EXPECT_TRUE(page->loopErrors.isEmpty());
        }
        page.reset();
        QCoreApplication::processEvents();
    }

    QString slotText(int key) const { return page->slotButton(key)->text(); }
    int slotIcon(int key) const { return page->slotButton(key)->slotIcon(); }

    vek::test::RecordingAlarmPlayer player; // outlives the page, as the application's does
    std::unique_ptr<TestHyulpoong> page;
};

TEST_F(BoardPageTest, PageStartShowsTheLabelsAndTheLoopsReachTheControls)
{
    EXPECT_EQ(slotText(5), kIdle5);
    EXPECT_EQ(slotText(7), QStringLiteral("[7 Key]\n혈돼\n"));
    for (int key = 1; key <= 9; ++key)
        EXPECT_EQ(slotIcon(key), vek::res::kIconIdle) << key;
    EXPECT_EQ(page->slotButton(10), nullptr);

    const QRegularExpression clock(QStringLiteral("^현재 시간 : \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(waitUntil([&] { return clock.match(page->clockLabel().text()).hasMatch(); }))
        << page->clockLabel().text().toStdString();
    // With nothing running the summary is three empty lines.
    EXPECT_TRUE(waitUntil([&] { return page->summaryBox().toPlainText() == QStringLiteral("\n\n"); }))
        << page->summaryBox().toPlainText().toStdString();
}

TEST_F(BoardPageTest, StartShowsAtOnceAndTheStateLoopFollowsWithCountdownAndSummary)
{
    page->board().clickSlot(5);
    QCoreApplication::processEvents();
    // The start's own display operations: the bare label and a line feed, the counting icon.
    EXPECT_EQ(slotText(5), kIdle5 + QStringLiteral("\n"));
    EXPECT_EQ(slotIcon(5), vek::res::kIconCounting);

    const QRegularExpression counting(QStringLiteral("^\\[5 Key\\]\n중앙 돼지2\n▷DIE◁\n14분 5\\d초$"));
    EXPECT_TRUE(waitUntil([&] { return counting.match(slotText(5)).hasMatch(); }, 1500))
        << slotText(5).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return QRegularExpression(QStringLiteral("^14분 5\\d초 뒤 \\[중앙 돼지2\\]\n\n$"))
            .match(page->summaryBox().toPlainText())
            .hasMatch();
    })) << page->summaryBox().toPlainText().toStdString();
}

TEST_F(BoardPageTest, OperationsArriveInTheOrderTheBoardMadeThem)
{
    page->board().clickSlot(5);
    ASSERT_TRUE(waitUntil([&] { return slotText(5).contains(QStringLiteral("▷DIE◁")); }));
    // Start and reset back to back, with loop passes in flight: the reset must land last.
    for (int round = 0; round < 20; ++round) {
        page->board().clickSlot(7);
        page->board().clickSlot(3);
        page->board().clickReset();
        spin(60);
    }
    spin(800);
    for (int key = 1; key <= 9; ++key) {
        EXPECT_EQ(slotIcon(key), vek::res::kIconIdle) << key;
        EXPECT_FALSE(slotText(key).contains(QStringLiteral("▷"))) << key;
    }
    EXPECT_EQ(slotText(5), kIdle5);
}

TEST_F(BoardPageTest, OperationsStillQueuedWhenThePageGoesAreDropped)
{
    page->board().clickSlot(5);
    page->board().clickSlot(6);
    page->board().clickReset();
    page.reset(); // stops the loops; nothing queued may reach the freed page
    spin(100);
}

TEST_F(BoardPageTest, KeysActOnlyWhileThePageIsShown)
{
    page->hide();
    page->OnHookKey(keyRecord(0x65, false)); // keypad 5
    spin(600);
    EXPECT_EQ(slotText(5), kIdle5);

    page->show();
    page->OnHookKey(keyRecord(0x65, false));
    page->OnHookKey(keyRecord(0x65, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(slotIcon(5), vek::res::kIconCounting);
}

// A hidden page's controls are left as they are while the loops go on: the page keeps what the board
// shows and, once shown again, shows the latest of it at once. That holds also when a batch queued
// before the page was hidden has not reached the controls yet: it must not land after the latest.
TEST_F(BoardPageTest, AHiddenPageIsLeftAloneAndShowsTheLatestOnceShownAgain)
{
    const QString idle3 = slotText(3);
    page->board().clickSlot(5);
    ASSERT_TRUE(waitUntil([&] { return slotText(5).contains(QStringLiteral("▷DIE◁")); }));
    ASSERT_TRUE(waitUntil([&] { return !page->summaryBox().toPlainText().startsWith(QLatin1Char('\n')); }));
    page->hide();
    QCoreApplication::processEvents();
    const QString clock = page->clockLabel().text();
    const QString slot = slotText(5);
    const QString summary = page->summaryBox().toPlainText();
    spin(2200);
    EXPECT_EQ(page->clockLabel().text(), clock);
    EXPECT_EQ(slotText(5), slot);
    EXPECT_EQ(page->summaryBox().toPlainText(), summary);

    page->show();
    QCoreApplication::processEvents();
    EXPECT_NE(page->clockLabel().text(), clock);
    EXPECT_NE(slotText(5), slot);
    EXPECT_TRUE(slotText(5).contains(QStringLiteral("▷DIE◁"))) << slotText(5).toStdString();
    EXPECT_NE(page->summaryBox().toPlainText(), summary);
    // And the page goes on showing what the loops write.
    const QString shown = page->clockLabel().text();
    EXPECT_TRUE(waitUntil([&] { return page->clockLabel().text() != shown; }, 1500));

    // A start queued but not yet shown, the page hidden, a quick second click that clears the slot while
    // hidden, the page shown: the slot is idle, not counting.
    spin(600); // the pulse counters of a fresh press have run out
    page->board().clickSlot(3);
    page->hide();
    page->board().clickSlot(3);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(slotIcon(3), vek::res::kIconIdle);
    EXPECT_EQ(slotText(3), idle3);
}

// How the minus-ten option was turned on.
enum class MinusTenBy
{
    Click,
    KeypadMinusRelease
};

class MinusTenLookTest : public BoardPageTest, public ::testing::WithParamInterface<MinusTenBy>
{
protected:
    void SetUp() override
    {
        BoardPageTest::SetUp();
        page->SetMouseOption(1);
    }

    void toggle()
    {
        if (GetParam() == MinusTenBy::Click) {
            clickAt(page->minusTenBox());
        } else {
            const bool before = page->minusTenBox().isChecked();
            page->OnHookKey(keyRecord(vek::vk::kSubtract, false));
            QCoreApplication::processEvents();
            ASSERT_EQ(page->minusTenBox().isChecked(), before) << "the press alone changed the box";
            page->OnHookKey(keyRecord(vek::vk::kSubtract, true));
            QCoreApplication::processEvents();
        }
    }

    // Share of the box's pixels that are pure green.
    double greenShare()
    {
        QCheckBox& box = page->minusTenBox();
        box.repaint();
        const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                green += image.pixel(x, y) == qRgb(0, 255, 0) ? 1 : 0;
        }
        return image.isNull() ? 0.0 : double(green) / double(image.width() * image.height());
    }
};

TEST_P(MinusTenLookTest, TheBoxIsGreenExactlyWhileTheOptionIsOn)
{
    EXPECT_LT(greenShare(), 0.05);
    toggle();
    EXPECT_TRUE(page->minusTenBox().isChecked());
    EXPECT_TRUE(page->board().minusTen());
    EXPECT_GT(greenShare(), 0.5);

    // Reset keeps the option and its look.
    page->board().clickReset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->minusTenBox().isChecked());
    EXPECT_GT(greenShare(), 0.5);

    toggle();
    EXPECT_FALSE(page->minusTenBox().isChecked());
    EXPECT_FALSE(page->board().minusTen());
    EXPECT_LT(greenShare(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Ways, MinusTenLookTest,
                         ::testing::Values(MinusTenBy::Click, MinusTenBy::KeypadMinusRelease),
                         [](const auto& info) {
                             return info.param == MinusTenBy::Click ? "Click" : "KeypadMinusRelease";
                         });

TEST_F(BoardPageTest, KeypadMinusPressAloneDoesNotTick)
{
    page->OnHookKey(keyRecord(vek::vk::kSubtract, false));
    spin(50);
    EXPECT_FALSE(page->minusTenBox().isChecked());
    EXPECT_FALSE(page->board().minusTen());
}

// Clicks on the page's controls with the mouse option off and on.
struct MouseCase
{
    const char* name;
    std::int32_t option;
    bool controlsTakeClicks;
};

class MouseOptionTest : public BoardPageTest, public ::testing::WithParamInterface<MouseCase>
{
};

TEST_P(MouseOptionTest, DecidesWhetherTheControlsTakeClicks)
{
    const MouseCase& c = GetParam();
    page->SetMouseOption(c.option);

    clickAt(*page->slotButton(5));
    EXPECT_EQ(slotIcon(5), c.controlsTakeClicks ? vek::res::kIconCounting : vek::res::kIconIdle);
    clickAt(page->minusTenBox());
    EXPECT_EQ(page->minusTenBox().isChecked(), c.controlsTakeClicks);
    EXPECT_EQ(page->board().minusTen(), c.controlsTakeClicks);
    clickAt(page->minusTenBox());

    page->board().clickSlot(8);
    QCoreApplication::processEvents();
    ASSERT_EQ(slotIcon(8), vek::res::kIconCounting);
    clickAt(page->resetButton());
    EXPECT_EQ(slotIcon(8), c.controlsTakeClicks ? vek::res::kIconIdle : vek::res::kIconCounting);

    // The option changes while the page runs: the other way round now.
    page->board().clickReset();
    QCoreApplication::processEvents();
    page->SetMouseOption(c.controlsTakeClicks ? 0 : 1);
    spin(300);
    clickAt(*page->slotButton(2));
    EXPECT_EQ(slotIcon(2), c.controlsTakeClicks ? vek::res::kIconIdle : vek::res::kIconCounting);
}

INSTANTIATE_TEST_SUITE_P(Options, MouseOptionTest,
                         ::testing::Values(MouseCase{"Off", 0, false}, MouseCase{"On", 1, true},
                                           MouseCase{"AnyNonZeroIsOn", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Dark pixels (text and icon) inside a slot button's bevel.
int darkPixels(vek::SlotButton& button)
{
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = 1; x < image.width() - 1; ++x)
            dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    }
    return dark;
}

TEST_F(BoardPageTest, TheLastLineUnderTheIconStaysWholeAtTheTemplateSize)
{
    // The countdown line alone, under the icon and three lines that draw nothing, on a button of the
    // template's size and on a much taller one: the same glyphs must be seen on both.
    const QString text = QStringLiteral(" \n \n \n14분 57초(-10)");
    vek::SlotButton& real = *page->slotButton(5);
    auto* tall = new vek::SlotButton(page.get());
    tall->setGeometry(real.x(), real.y(), real.width(), real.height() * 2);
    for (vek::SlotButton* button : {&real, tall}) {
        button->setSlotText(text);
        button->setSlotIcon(vek::res::kIconCounting);
    }
    const int whole = darkPixels(*tall);
    ASSERT_GT(whole, 0);
    EXPECT_NEAR(darkPixels(real), whole, 2) << "button " << real.width() << "x" << real.height();
    delete tall;
}

TEST_F(BoardPageTest, TheMarksFitASlotButtonWhole)
{
    // The lines a slot shows, at the width a slot button has for its text.
    vek::SlotButton& button = *page->slotButton(2);
    const int width = button.width() - 4;
    for (const QString& text : {QStringLiteral("▷▶READY◀◁"), QStringLiteral("▶▶LIVE◀◀"),
                                QStringLiteral("▷DIE◁"), QStringLiteral("59분 59초(-430)"),
                                QStringLiteral("-86399초(-9990)"), QStringLiteral("무막 옆 사갈")}) {
        const vek::SlotLine line = vek::fitSlotLine(button.font(), text, width);
        EXPECT_EQ(line.text, text);
        EXPECT_LE(QFontMetricsF(line.font).horizontalAdvance(line.text), width) << text.toStdString();
        EXPECT_GE(line.font.pointSizeF(), button.font().pointSizeF() * 0.69) << text.toStdString();
    }
    // A line that fits keeps the button's font.
    EXPECT_EQ(vek::fitSlotLine(button.font(), QStringLiteral("[2 Key]"), width).font, button.font());
    // Only a line far too wide is cut.
    const QString longLine(40, QLatin1Char('W'));
    const vek::SlotLine cut = vek::fitSlotLine(button.font(), longLine, width);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.text), width);
}

TEST(BuyodoPageTest, SixSlotsAndTheChainShowOnTheButtons)
{
    vek::test::RecordingAlarmPlayer player;
    CDlgBuyodo page(player);
    page.Create(nullptr);
    page.resize(420, 460);
    page.show();
    spin(300);
    EXPECT_EQ(page.slotButton(6)->text(), QStringLiteral("[6 Key]\n수호신장\n"));
    EXPECT_EQ(page.slotButton(7), nullptr);

    // Keypad 7 to 9 are not this board's keys; keypad 5 kills 월석고룡 and starts the chain.
    for (std::uint32_t vk = 0x67; vk <= 0x69; ++vk)
        page.OnHookKey(keyRecord(vk, false));
    page.OnHookKey(keyRecord(0x65, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.slotButton(5)->slotIcon(), vek::res::kIconIdle);
    for (int key : {1, 2, 4})
        EXPECT_EQ(page.slotButton(key)->slotIcon(), vek::res::kIconCounting) << key;
    for (int key : {3, 6})
        EXPECT_EQ(page.slotButton(key)->slotIcon(), vek::res::kIconIdle) << key;
    EXPECT_TRUE(waitUntil([&] {
        return QRegularExpression(QStringLiteral("^9분 5\\d초 뒤 \\[대왕고룡\\]\n14분 5\\d초 뒤 "
                                                 "\\[랜닭\\]\n14분 5\\d초 뒤 \\[랜닭\\]$"))
            .match(page.summaryBox().toPlainText())
            .hasMatch();
    })) << page.summaryBox().toPlainText().toStdString();

    // Reset puts the placeholder into the summary box until the next summary pass.
    page.OnHookKey(keyRecord(vek::vk::kDelete, false));
    QCoreApplication::processEvents();
    for (int key = 1; key <= 6; ++key)
        EXPECT_EQ(page.slotButton(key)->slotIcon(), vek::res::kIconIdle) << key;
    EXPECT_TRUE(waitUntil([&] { return page.summaryBox().toPlainText() == QStringLiteral("\n\n"); }));
    page.StopLoops();
}

} // namespace
