// The picture manual: "다음 설명" cycles through the five pictures without end, and the dialog keeps its
// place across openings, also when the settings page opens it.
#include "core/ResourceIds.h"
#include "core/settings/CPreference.h"
#include "manual/CDlgManual.h"
#include "settings/CDlgHelp.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

QPushButton* button(QWidget& parent, const QString& text)
{
    for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Runs the dialog modally; while it is open, `whileOpen` acts as the user, then "닫기" is pressed.
void openAndClose(QDialog& dialog, const std::function<void()>& whileOpen, const std::function<void()>& open)
{
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isVisible());
        whileOpen();
        ran = true;
        QPushButton* close = button(dialog, QStringLiteral("닫기"));
        ASSERT_NE(close, nullptr);
        close->click();
    });
    open();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog.isVisible());
}

void pressNext(CDlgManual& manual, int times)
{
    QPushButton* next = button(manual, QStringLiteral("다음 설명"));
    ASSERT_NE(next, nullptr);
    for (int i = 0; i < times; ++i)
        next->click();
}

TEST(ManualTest, NextCyclesThroughTheFivePicturesWithoutEnd)
{
    CDlgManual manual;
    EXPECT_EQ(manual.currentPicture(), vek::res::kBitmapManualKeys);
    EXPECT_EQ(manual.pictureCounter(), 1);

    const std::vector<int> expected = {185, 186, 188, 187, 184, 185, 186, 188, 187, 184, 185};
    std::vector<int> shown;
    std::vector<int> counters;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        pressNext(manual, 1);
        shown.push_back(manual.currentPicture());
        counters.push_back(manual.pictureCounter());
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(counters, (std::vector<int>{2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2}));
}

TEST(ManualTest, EveryPictureLoadsAndFillsTheDialog)
{
    CDlgManual manual;
    manual.show();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(manual.currentPicture());
        EXPECT_FALSE(vek::loadBitmap(manual.currentPicture()).isNull());
        const QImage image = manual.grab().toImage();
        // The picture covers the dialog: no plain window colour in the corners.
        const QColor window = manual.palette().color(QPalette::Window);
        EXPECT_NE(image.pixelColor(2, 2), window);
        EXPECT_NE(image.pixelColor(image.width() - 3, image.height() / 2), window);
        pressNext(manual, 1);
    }
    manual.reject();
}

TEST(ManualTest, ReopeningShowsThePictureItWasClosedAt)
{
    CDlgManual manual;
    openAndClose(
        manual, [&] { pressNext(manual, 2); }, [&] { manual.exec(); });
    EXPECT_EQ(manual.currentPicture(), 186);

    openAndClose(
        manual, [&] { EXPECT_EQ(manual.currentPicture(), 186); }, [&] { manual.exec(); });
    openAndClose(
        manual, [&] { pressNext(manual, 1); }, [&] { manual.exec(); });
    EXPECT_EQ(manual.currentPicture(), 188);
}

// "사용법" on the settings page opens the page's own manual, modally, and keeps it between openings.
TEST(ManualTest, SettingsPageOpensItsManual)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString oldDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    CPreference record;
    record.Load();
    QDir::setCurrent(oldDir);

    vek::test::RecordingAlarmPlayer player;
    QWidget parent;
    CDlgHelp page(player);
    page.Create(&parent, nullptr, &record);
    parent.show();
    CDlgManual& manual = page.manual();
    QPushButton* open = button(page, QStringLiteral("사용법"));
    ASSERT_NE(open, nullptr);

    openAndClose(
        manual,
        [&] {
            EXPECT_TRUE(manual.isModal());
            EXPECT_EQ(manual.currentPicture(), 184);
            pressNext(manual, 4);
        },
        [&] { open->click(); });
    EXPECT_EQ(manual.currentPicture(), 187);

    openAndClose(
        manual,
        [&] {
            EXPECT_EQ(manual.currentPicture(), 187);
            pressNext(manual, 1);
        },
        [&] { open->click(); });
    EXPECT_EQ(manual.currentPicture(), 184);
}

} // namespace
