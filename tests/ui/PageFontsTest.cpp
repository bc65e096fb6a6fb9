// Korean always renders: the UI font is the first Korean family installed, and with each of the font
// packages the overlay depends on (fonts-nanum, fonts-noto-cjk, fonts-unfonts-core) every page fits its
// window: each control lies inside the area its page shows in, and the settings page's captions fit their
// controls.
#include "app/CVekDozov2Dlg.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "widgets/UiFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>
#include <string>

namespace {

struct ChoiceCase
{
    const char* name;
    QStringList installed;
    QString chosen;
};

class UiFamilyChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(UiFamilyChoice, TakesTheFirstKoreanFamilyInstalled)
{
    EXPECT_EQ(vek::chooseUiFamily(GetParam().installed), GetParam().chosen);
    const QFont font = vek::uiFont(GetParam().installed);
    // The chosen family leads; the other Korean ones and DejaVu Sans (for the marks) follow as fallbacks.
    const QStringList families = font.families();
    ASSERT_FALSE(families.isEmpty());
    if (!GetParam().chosen.isEmpty()) {
        EXPECT_EQ(families.constFirst(), GetParam().chosen);
    }
    for (const QString& family : vek::koreanUiFamilies())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
    EXPECT_EQ(families.constLast(), QStringLiteral("DejaVu Sans"));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, UiFamilyChoice,
    ::testing::Values(
        ChoiceCase{"AllThree", {"DejaVu Sans", "UnDotum", "Noto Sans CJK KR", "NanumGothic"}, "NanumGothic"},
        ChoiceCase{"NotoOnly", {"DejaVu Sans", "Noto Sans CJK KR", "Noto Sans CJK JP"}, "Noto Sans CJK KR"},
        ChoiceCase{"UnfontsOnly", {"UnBatang", "UnDotum"}, "UnDotum"},
        ChoiceCase{"BarunWithoutGothic", {"NanumBarunGothic", "UnDotum"}, "NanumBarunGothic"},
        ChoiceCase{"CaseOfTheNameAside", {"nanumgothic"}, "NanumGothic"},
        ChoiceCase{"NoKoreanFont", {"DejaVu Sans"}, ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The overlay's window with the font it would choose where only `family` of the Korean ones is installed.
class PageFonts : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const QString family = QString::fromUtf8(GetParam());
        if (!QFontDatabase::families().contains(family))
            GTEST_SKIP() << GetParam() << " is not installed (tools/setup.sh --test installs it)";
        m_saved = QApplication::font();
        QApplication::setFont(vek::uiFont({family, QStringLiteral("DejaVu Sans")}));
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), family);
    }
    void TearDown() override { QApplication::setFont(m_saved); }

    QFont m_saved;
};

// Every control of a page inside the part of the page the window shows: below the tab captions and
// within the tab control.
void expectInsideTheShownArea(CVekDozov2Dlg& window, QWidget& page, const char* name)
{
    const QRect shown =
        QRect(window.tab().mapTo(&window, QPoint(0, window.tab().captionHeight())),
              QSize(window.tab().width(), window.tab().height() - window.tab().captionHeight()))
            .intersected(window.rect());
    int controls = 0;
    for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        ++controls;
        const QRect place(child->mapTo(&window, QPoint(0, 0)), child->size());
        EXPECT_TRUE(shown.contains(place))
            << name << ": " << child->metaObject()->className() << " \""
            << child->property("text").toString().toStdString() << "\" at " << place.x() << "," << place.y()
            << " " << place.width() << "x" << place.height() << " outside " << shown.x() << "," << shown.y()
            << " " << shown.width() << "x" << shown.height();
    }
    EXPECT_GT(controls, 5) << name;
}

TEST_P(PageFonts, EveryPageFitsItsWindowAndEveryCaptionItsControl)
{
    vek::test::RecordingAlarmPlayer player;
    CVekDozov2Dlg window(player);
    window.OnInitDialog();
    window.show();
    QApplication::processEvents();
    for (int tab = 0; tab < 3; ++tab) {
        window.tab().SetCurSel(tab);
        QApplication::processEvents();
    }
    window.tab().SetCurSel(0);
    QApplication::processEvents();

    expectInsideTheShownArea(window, window.help(), "settings page");
    expectInsideTheShownArea(window, window.boardPage(0), "혈풍사막");
    expectInsideTheShownArea(window, window.boardPage(1), "부유도");

    // The settings page's captions are not cut off.
    CDlgHelp& page = window.help();
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (auto* box = qobject_cast<QCheckBox*>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            needed += box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                      box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
        }
        EXPECT_LE(needed, button->width()) << button->text().toStdString();
    }
    for (QLabel* label :
         {&page.statusLabel(vek::StatusLine::Keys), &page.statusLabel(vek::StatusLine::LastKey)})
        EXPECT_LE(label->geometry().right(), page.width()) << label->text().toStdString();
    for (QLabel* label : page.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->isHidden() && !label->wordWrap()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KoreanFonts, PageFonts,
                         ::testing::Values("NanumGothic", "Noto Sans CJK KR", "UnDotum"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
