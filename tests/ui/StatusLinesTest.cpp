// The settings page's status lines: in their order and their area, only when they have something to say,
// on and off told apart by a mark and a colour, readable at 4.5:1 or better on any picture, whole on the
// accessibility bus however they are shortened on the page.
#include "settings/StatusLines.h"

#include "widgets/DialogUnits.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using vek::StatusLine;
using vek::StatusLines;
using vek::StatusTone;

double luminance(const QColor& colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class StatusLinesTest : public ::testing::Test
{
protected:
    StatusLinesTest() : m_lines(m_page)
    {
        m_page.resize(400, 400);
        m_lines.setAreas(kTop, kBottom, vek::dialogFont(7));
        m_row = QFontMetrics(vek::dialogFont(7)).height();
    }

    // The lines shown in an area, top to bottom.
    std::vector<StatusLine> shownIn(const QRect& area)
    {
        std::vector<std::pair<int, StatusLine>> shown;
        for (int i = 0; i < vek::kStatusLineCount; ++i) {
            const QLabel& label = m_lines.label(StatusLine(i));
            if (!label.isHidden() && area.contains(label.geometry()))
                shown.emplace_back(label.y(), StatusLine(i));
        }
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<StatusLine> out;
        for (const auto& entry : shown)
            out.push_back(entry.second);
        return out;
    }

    const QRect kTop{10, 10, 260, 40};
    const QRect kBottom{10, 200, 260, 45};
    QWidget m_page;
    StatusLines m_lines;
    int m_row = 0;
};

TEST_F(StatusLinesTest, LinesShowInTheirOrderAndAreaOnlyWithText)
{
    EXPECT_TRUE(shownIn(m_page.rect()).empty());
    m_lines.set(StatusLine::Sound, QStringLiteral("소리: 꺼짐."), StatusTone::Problem);
    m_lines.set(StatusLine::LastKey, QStringLiteral("마지막 키: 없음"));
    m_lines.set(StatusLine::SettingsFile, QStringLiteral("설정 파일: ~/a.ini"));
    m_lines.set(StatusLine::Keys, QStringLiteral("전역 키: 켜짐."), StatusTone::Good);
    EXPECT_EQ(shownIn(kTop), (std::vector<StatusLine>{StatusLine::Keys, StatusLine::LastKey}));
    EXPECT_EQ(shownIn(kBottom), (std::vector<StatusLine>{StatusLine::SettingsFile, StatusLine::Sound}));

    // A line between two others takes its place in the order; an emptied one gives its room back.
    m_lines.set(StatusLine::Saved, QStringLiteral("저장했습니다 22:01:13"), StatusTone::Good);
    EXPECT_EQ(shownIn(kBottom),
              (std::vector<StatusLine>{StatusLine::SettingsFile, StatusLine::Saved, StatusLine::Sound}));
    m_lines.set(StatusLine::Sound, QString());
    EXPECT_EQ(shownIn(kBottom), (std::vector<StatusLine>{StatusLine::SettingsFile, StatusLine::Saved}));
    EXPECT_TRUE(m_lines.label(StatusLine::Sound).isHidden());
    EXPECT_TRUE(m_lines.label(StatusLine::Sound).accessibleName().isEmpty());
    // What the bus reads, where a label without a name of its own is read by its text.
    QAccessibleInterface* bus = QAccessible::queryAccessibleInterface(&m_lines.label(StatusLine::Sound));
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->text(QAccessible::Name).isEmpty()) << bus->text(QAccessible::Name).toStdString();
}

TEST_F(StatusLinesTest, ATonesMarkAndColourShowAndTheBusReadsTheWordsOnly)
{
    struct Case
    {
        StatusTone tone;
        QString mark;
    };
    for (const Case& c : {Case{StatusTone::Plain, QString()}, Case{StatusTone::Good, QStringLiteral("✔ ")},
                          Case{StatusTone::Problem, QStringLiteral("✖ ")}}) {
        m_lines.set(StatusLine::Sound, QStringLiteral("소리: 꺼짐."), c.tone);
        const QLabel& label = m_lines.label(StatusLine::Sound);
        EXPECT_EQ(label.text(), c.mark + QStringLiteral("소리: 꺼짐."));
        EXPECT_EQ(label.palette().color(QPalette::WindowText), StatusLines::colourOf(c.tone));
        EXPECT_EQ(label.accessibleName(), QStringLiteral("소리: 꺼짐."));
    }
    EXPECT_NE(StatusLines::colourOf(StatusTone::Good), StatusLines::colourOf(StatusTone::Problem));
}

// The plate under a line keeps every tone at 4.5:1 or better whatever the picture holds behind it:
// checked against a white and a black picture, the plate painted as the page paints it.
TEST_F(StatusLinesTest, EveryToneReadsAtFourAndAHalfToOneOnAnyPicture)
{
    for (const QColor& behind : {QColor(Qt::white), QColor(Qt::black), QColor(200, 195, 170)}) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(behind);
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), StatusLines::plateColour());
        painter.end();
        const QColor plate = picture.pixelColor(4, 4);
        for (const StatusTone tone : {StatusTone::Plain, StatusTone::Good, StatusTone::Problem}) {
            EXPECT_GE(contrast(StatusLines::colourOf(tone), plate), 4.5)
                << "tone " << int(tone) << " over " << behind.name().toStdString();
        }
    }
}

TEST_F(StatusLinesTest, LongLinesWrapWhileThereIsRoomAndKeepOneRowEachWhenThereIsNot)
{
    const QString longText = QStringLiteral("소리: 꺼짐. 소리 서버에 닿지 않아 알람이 들리지 않습니다 "
                                            "(Connection refused). 소리 서버를 켜면 이 줄은 사라집니다.");
    m_lines.set(StatusLine::Sound, longText, StatusTone::Problem);
    const QLabel& sound = m_lines.label(StatusLine::Sound);
    EXPECT_GT(sound.height(), m_row) << "wrapped over more than one row";
    EXPECT_TRUE(kBottom.contains(sound.geometry()));

    // More than the area holds: one row each, shortened, whole in the tooltip and on the bus; the place
    // line gives up its room first.
    m_lines.set(StatusLine::SettingsFile,
                QStringLiteral("설정 파일: ~/.config/vekdozov2/Vek Timer Setting.ini"));
    m_lines.set(StatusLine::Saved, QStringLiteral("저장하지 않은 변경이 있습니다"), StatusTone::Problem);
    m_lines.set(StatusLine::SessionNote, QStringLiteral("세션 파일을 읽지 못해 따로 두었습니다."),
                StatusTone::Problem);
    const std::vector<StatusLine> shown = shownIn(kBottom);
    EXPECT_EQ(shown,
              (std::vector<StatusLine>{StatusLine::Saved, StatusLine::Sound, StatusLine::SessionNote}));
    for (const StatusLine line : shown) {
        const QLabel& label = m_lines.label(line);
        EXPECT_EQ(label.height(), m_row);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.width());
        EXPECT_TRUE(kBottom.contains(label.geometry()));
    }
    EXPECT_TRUE(sound.text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(sound.toolTip(), longText);
    EXPECT_EQ(sound.accessibleName(), longText);
    EXPECT_TRUE(m_lines.label(StatusLine::SettingsFile).isHidden());

    // With room again, the place line comes back.
    m_lines.set(StatusLine::SessionNote, QString());
    m_lines.set(StatusLine::Saved, QString());
    EXPECT_EQ(shownIn(kBottom), (std::vector<StatusLine>{StatusLine::SettingsFile, StatusLine::Sound}));
}

} // namespace
