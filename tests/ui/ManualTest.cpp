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
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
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

// → turns the pages as "다음 설명" does; ← goes one back along the same cycle, so that after it → goes on
// from the picture shown; Escape closes.
TEST(ManualTest, ArrowsTurnThePagesAndEscapeCloses)
{
    QWidget overlay;
    overlay.resize(300, 400);
    overlay.show();
    CDlgManual manual(&overlay);
    manual.setParent(&overlay, manual.windowFlags());
    bool ran = false;
    QTimer::singleShot(0, &manual, [&] {
        // Keys go to the active window; the focus on a button, which would take the arrows to move it.
        manual.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&manual));
        button(manual, QStringLiteral("다음 설명"))->setFocus();
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(&manual, key);
            return manual.currentPicture();
        };
        EXPECT_EQ(manual.currentPicture(), 184);
        EXPECT_EQ(press(Qt::Key_Right), 185);
        EXPECT_EQ(press(Qt::Key_Right), 186);
        EXPECT_EQ(press(Qt::Key_Left), 185);
        EXPECT_EQ(press(Qt::Key_Left), 184);
        EXPECT_EQ(press(Qt::Key_Left), 187) << "back from the first is the last";
        EXPECT_EQ(press(Qt::Key_Left), 188);
        EXPECT_EQ(press(Qt::Key_Right), 187);
        EXPECT_EQ(press(Qt::Key_Right), 184);
        // "다음 설명" goes on from where the arrows left it.
        pressNext(manual, 1);
        EXPECT_EQ(manual.currentPicture(), 185);
        ran = true;
        QTest::keyClick(&manual, Qt::Key_Escape);
    });
    manual.exec();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(manual.isVisible());
}

struct PlaceCase
{
    const char* name;
    QSize natural;
    QRect available;
    QPoint centre;
    double scale;
    QRect place; // for the natural size times the scale
};

class ManualPlace : public ::testing::TestWithParam<PlaceCase>
{
};

// Where the manual opens: as large as its template where that fits, else scaled down to fit with a
// margin; centred on the overlay and moved just enough to stay inside the available area.
TEST_P(ManualPlace, CentredOverTheOverlayAndInsideTheScreen)
{
    const PlaceCase& c = GetParam();
    const double scale = CDlgManual::scaleToFit(c.natural, c.available);
    EXPECT_NEAR(scale, c.scale, 0.001);
    const QSize size(int(std::lround(c.natural.width() * scale)),
                     int(std::lround(c.natural.height() * scale)));
    const QRect place = CDlgManual::placeInside(size, c.centre, c.available);
    EXPECT_EQ(place, c.place);
    EXPECT_TRUE(c.available.contains(place));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ManualPlace,
    ::testing::Values(
        // 1280 x 1024 at scale 1: the template fits; centred on an overlay in the middle.
        PlaceCase{"FitsCentred", {698, 674}, {0, 0, 1280, 1024}, {630, 472}, 1.0, {282, 136, 698, 674}},
        // An overlay near the right edge: moved left to stay on the screen.
        PlaceCase{"OverlayAtTheEdge", {698, 674}, {0, 0, 1280, 1024}, {1200, 300}, 1.0, {582, 0, 698, 674}},
        // At 1.5 the logical screen is 853 x 682: it still fits, just.
        PlaceCase{"OneAndAHalf", {698, 674}, {0, 0, 853, 682}, {426, 341}, 1.0, {78, 5, 698, 674}},
        // At 2 the logical screen is 640 x 512: scaled down to the height less the margins.
        PlaceCase{"Twice", {698, 674}, {0, 0, 640, 512}, {320, 256}, 496.0 / 674, {64, 9, 514, 496}},
        // A panel at the top: the available area starts below it.
        PlaceCase{"BelowAPanel", {698, 674}, {0, 40, 1280, 984}, {640, 60}, 1.0, {292, 40, 698, 674}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Opened over an overlay, the dialog is inside the screen's available area at its place.
TEST(ManualTest, OpensInsideTheAvailableAreaOfTheOverlaysScreen)
{
    QWidget overlay;
    overlay.setGeometry(100, 100, 300, 400);
    overlay.show();
    CDlgManual manual;
    manual.setParent(&overlay, manual.windowFlags());
    manual.show();
    const QRect available = overlay.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(manual.geometry()))
        << manual.geometry().x() << "," << manual.geometry().y() << " " << manual.width() << "x"
        << manual.height();
    // Its buttons are inside it.
    for (const QString& name : {QStringLiteral("닫기"), QStringLiteral("다음 설명")})
        EXPECT_TRUE(manual.rect().contains(button(manual, name)->geometry())) << name.toStdString();
    manual.reject();
}

} // namespace
