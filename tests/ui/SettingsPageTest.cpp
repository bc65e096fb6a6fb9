// The settings page against a recording main window: what it sends at start-up for a given settings
// file, the rule that ties "배경 투명" to "마우스 사용", the track bar, the sound list and its preview,
// and "설정 저장".
#include "core/settings/CPreference.h"
#include "core/sounds/AlarmSound.h"
#include "settings/CDlgHelp.h"
#include "settings/KeyBindingsDialog.h"
#include "tests/keys/FakeKeyboards.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/SettingsPageFolder.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The options as the page hands them to its window, in the order the port declares them.
enum Option : unsigned
{
    kOpacity,
    kTopmost,
    kTransparent,
    kAlarmSwitch,
    kAlarmKind,
    kMouse,
    kVoice
};

struct Message
{
    unsigned id;
    std::int32_t value;
    bool operator==(const Message& other) const { return id == other.id && value == other.value; }
};

const char* messageName(unsigned id)
{
    switch (id) {
    case kOpacity:
        return "OPACITY";
    case kTopmost:
        return "TOPMOST";
    case kTransparent:
        return "TRANSPARENT";
    case kAlarmSwitch:
        return "ALARM_SWITCH";
    case kAlarmKind:
        return "ALARM_KIND";
    case kMouse:
        return "MOUSE";
    case kVoice:
        return "VOICE";
    default:
        return "?";
    }
}

void PrintTo(const Message& m, std::ostream* os)
{
    *os << messageName(m.id) << ' ' << m.value;
}

Message opacity(int v)
{
    return {kOpacity, v};
}

// Where the track bar's thumb stands now, in the bar's coordinates.
QRect thumbOf(const QSlider& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar);
}
Message topmost(int v)
{
    return {kTopmost, v};
}
Message transparent(int v)
{
    return {kTransparent, v};
}
Message alarmSwitch(int v)
{
    return {kAlarmSwitch, v};
}
Message alarmKind(int v)
{
    return {kAlarmKind, v};
}
Message mouse(int v)
{
    return {kMouse, v};
}
Message voice(int v)
{
    return {kVoice, v};
}

// The main window as the page sees it: it only takes the options down.
class RecordingSink : public vek::OptionPort
{
public:
    void setOpacity(std::int32_t v) override { received.push_back({kOpacity, v}); }
    void setTopmost(std::int32_t v) override { received.push_back({kTopmost, v}); }
    void setTransparentBackground(std::int32_t v) override { received.push_back({kTransparent, v}); }
    void setAlarmSwitch(std::int32_t v) override { received.push_back({kAlarmSwitch, v}); }
    void setAlarmKind(std::int32_t v) override { received.push_back({kAlarmKind, v}); }
    void setMouseOption(std::int32_t v) override { received.push_back({kMouse, v}); }
    void setKeyBindings(const vek::KeyBindings& b) override { bindings.push_back(b); }
    vek::KeysymTable keyboardLayout() override { return layout; }
    void setSpokenAlarm(std::int32_t v) override { received.push_back({kVoice, v}); }
    std::vector<Message> received;
    std::vector<vek::KeyBindings> bindings;
    vek::KeysymTable layout;
};

using vek::test::RecordingAlarmPlayer;

constexpr const char* kFileName = vek::test::kSettingsFileName;

QPushButton* buttonOf(CDlgHelp& page, const QString& text)
{
    for (QPushButton* button : page.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->text() == text)
            return button;
    return nullptr;
}

// A page made in a working directory of its own, from whatever settings file the test put there.
class SettingsPageTest : public vek::test::SettingsPageFolder
{
protected:
    // Loads the record from the folder's file and creates the page on it, as the main window does.
    CDlgHelp& createPage()
    {
        CDlgHelp& page = createPageFor(m_sink);
        m_parent->show();
        return page;
    }

    // The messages sent since the last call.
    std::vector<Message> takeMessages()
    {
        std::vector<Message> out;
        out.swap(m_sink.received);
        return out;
    }

    static void sendKey(QWidget& target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &release);
    }

    RecordingSink m_sink;
};

// ---------------------------------------------------------------------------------------------------
// Start-up: every option reaches the main window once, in a fixed order, under the mouse rule.

struct StartCase
{
    const char* name;
    const char* file; // nullptr: no settings file
    std::vector<Message> messages;
    bool mostTop, background, alarm, mouse;
    int soundIndex;
    int barPosition;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartUpTest : public SettingsPageTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartUpTest, SendsEveryOptionAndShowsIt)
{
    const StartCase& c = GetParam();
    if (c.file != nullptr)
        writeSettings(c.file);
    CDlgHelp& page = createPage();

    EXPECT_EQ(takeMessages(), c.messages);
    EXPECT_EQ(page.mostTopBox().isChecked(), c.mostTop);
    EXPECT_EQ(page.backgroundBox().isChecked(), c.background);
    EXPECT_EQ(page.alarmBox().isChecked(), c.alarm);
    EXPECT_EQ(page.mouseBox().isChecked(), c.mouse);
    EXPECT_EQ(page.voiceBox().isChecked(), c.messages.back() == voice(1));
    EXPECT_EQ(page.soundList().currentIndex(), c.soundIndex);
    EXPECT_EQ(page.opacityBar().value(), c.barPosition);
    EXPECT_EQ(page.soundList().count(), vek::kAlarmSoundCount);
    EXPECT_EQ(page.soundList().itemText(0), QStringLiteral("Anvil"));
    EXPECT_EQ(page.soundList().itemText(13), QStringLiteral("Space"));
    // Starting up writes nothing.
    if (c.file == nullptr) {
        EXPECT_FALSE(QFile::exists(m_dir.filePath(kFileName)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartUpTest,
    ::testing::Values(
        StartCase{"NoFile",
                  nullptr,
                  {opacity(100), mouse(1), mouse(1), topmost(1), transparent(1), mouse(1), alarmSwitch(1),
                   alarmKind(1), mouse(1), voice(0)},
                  true,
                  true,
                  true,
                  true,
                  1,
                  100},
        // A see-through background without the mouse is not allowed: the mouse wins, both start off.
        StartCase{"BackgroundOnMouseOff",
                  "[BACKGROUND]\nIsVisible=1\n[MOUSE]\nIsUse=0\n",
                  {opacity(100), mouse(0), transparent(0), topmost(1), transparent(0), alarmSwitch(1),
                   alarmKind(1), transparent(0), mouse(0), voice(0)},
                  true,
                  false,
                  true,
                  false,
                  1,
                  100},
        StartCase{"BackgroundOffMouseOn",
                  "[BACKGROUND]\nIsVisible=0\n[MOUSE]\nIsUse=1\n",
                  {opacity(100), mouse(1), topmost(1), transparent(0), alarmSwitch(1), alarmKind(1), mouse(1),
                   voice(0)},
                  true,
                  false,
                  true,
                  true,
                  1,
                  100},
        // Kind 14 is outside the list: nothing selected, the boards get -1.
        StartCase{"AlarmKindOutOfList",
                  "[ALRAM]\nKindOf=14\n",
                  {opacity(100), mouse(1), mouse(1), topmost(1), transparent(1), mouse(1), alarmSwitch(1),
                   alarmKind(-1), mouse(1), voice(0)},
                  true,
                  true,
                  true,
                  true,
                  -1,
                  100},
        // A rate below the track bar's range goes to the window as the bar shows it, so the window
        // never turns invisible; one above it likewise.
        StartCase{"OpacityBelowRange",
                  "[BACKGROUND]\nTransparencyRate=20\n",
                  {opacity(30), mouse(1), mouse(1), topmost(1), transparent(1), mouse(1), alarmSwitch(1),
                   alarmKind(1), mouse(1), voice(0)},
                  true,
                  true,
                  true,
                  true,
                  1,
                  30},
        StartCase{"OpacityZero",
                  "[BACKGROUND]\nIsVisible=0\nTransparencyRate=0\n",
                  {opacity(30), mouse(1), topmost(1), transparent(0), alarmSwitch(1), alarmKind(1), mouse(1),
                   voice(0)},
                  true,
                  false,
                  true,
                  true,
                  1,
                  30},
        StartCase{"OpacityNegative",
                  "[BACKGROUND]\nIsVisible=0\nTransparencyRate=-5\n",
                  {opacity(30), mouse(1), topmost(1), transparent(0), alarmSwitch(1), alarmKind(1), mouse(1),
                   voice(0)},
                  true,
                  false,
                  true,
                  true,
                  1,
                  30},
        StartCase{"OpacityAboveRange",
                  "[BACKGROUND]\nIsVisible=0\nTransparencyRate=250\n",
                  {opacity(100), mouse(1), topmost(1), transparent(0), alarmSwitch(1), alarmKind(1), mouse(1),
                   voice(0)},
                  true,
                  false,
                  true,
                  true,
                  1,
                  100},
        StartCase{"EverythingOff",
                  "[WINDOW]\nIsMostTop=0\n[BACKGROUND]\nIsVisible=0\nTransparencyRate=55\n"
                  "[ALRAM]\nIsUse=0\nKindOf=0\n[MOUSE]\nIsUse=0\n",
                  {opacity(55), mouse(0), transparent(0), topmost(0), transparent(0), alarmSwitch(0),
                   alarmKind(0), transparent(0), mouse(0), voice(0)},
                  false,
                  false,
                  false,
                  false,
                  0,
                  55},
        // The spoken alarm is handed over last, once the alarm switch and kind are there.
        StartCase{"VoiceOn",
                  "[BACKGROUND]\nIsVisible=0\n[ALRAM]\nIsVoice=1\n",
                  {opacity(100), mouse(1), topmost(1), transparent(0), alarmSwitch(1), alarmKind(1), mouse(1),
                   voice(1)},
                  true,
                  false,
                  true,
                  true,
                  1,
                  100}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Clicking the boxes: each sends its own message, and the mouse rule ties two of them together.

enum class Box
{
    MostTop,
    Background,
    Alarm,
    Mouse,
    Voice
};

struct ClickCase
{
    const char* name;
    const char* file;
    Box box;
    std::vector<Message> messages;
    bool background, mouse;
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClickTest : public SettingsPageTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(ClickTest, SendsWhatTheBoxesNowShow)
{
    const ClickCase& c = GetParam();
    writeSettings(c.file);
    CDlgHelp& page = createPage();
    takeMessages();

    QCheckBox* boxes[] = {&page.mostTopBox(), &page.backgroundBox(), &page.alarmBox(), &page.mouseBox(),
                          &page.voiceBox()};
    boxes[static_cast<int>(c.box)]->click();

    EXPECT_EQ(takeMessages(), c.messages);
    EXPECT_EQ(page.backgroundBox().isChecked(), c.background);
    EXPECT_EQ(page.mouseBox().isChecked(), c.mouse);
}

constexpr const char* kBothOn = "[BACKGROUND]\nIsVisible=1\n[MOUSE]\nIsUse=1\n";
constexpr const char* kBothOff = "[BACKGROUND]\nIsVisible=0\n[MOUSE]\nIsUse=0\n";

INSTANTIATE_TEST_SUITE_P(
    Boxes, ClickTest,
    ::testing::Values(
        ClickCase{
            "BackgroundOnTicksMouse", kBothOff, Box::Background, {transparent(1), mouse(1)}, true, true},
        ClickCase{"MouseOffUnticksBackground", kBothOn, Box::Mouse, {transparent(0), mouse(0)}, false, false},
        ClickCase{"BackgroundOffLeavesMouse", kBothOn, Box::Background, {transparent(0)}, false, true},
        ClickCase{"MouseOnLeavesBackground", kBothOff, Box::Mouse, {mouse(1)}, false, true},
        ClickCase{"MostTopOff", kBothOn, Box::MostTop, {topmost(0)}, true, true},
        ClickCase{"AlarmOff", kBothOn, Box::Alarm, {alarmSwitch(0)}, true, true},
        ClickCase{"VoiceOn", kBothOn, Box::Voice, {voice(1)}, true, true},
        ClickCase{
            "VoiceOff", "[ALRAM]\nIsVoice=1\n[MOUSE]\nIsUse=0\n", Box::Voice, {voice(0)}, false, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// The track bar.

TEST_F(SettingsPageTest, DraggingTheTrackBarSendsEveryPositionOnTheWay)
{
    CDlgHelp& page = createPage();
    takeMessages();
    QSlider& bar = page.opacityBar();
    ASSERT_EQ(bar.value(), 100);

    const QRect handle = thumbOf(bar);
    ASSERT_FALSE(handle.isEmpty());

    const auto mouseEvent = [&bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };

    // Grab the thumb at 100 and pull it a pixel at a time past the left end.
    QPoint at = handle.center();
    mouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton);
    ASSERT_TRUE(bar.isSliderDown());
    std::vector<Message> expected;
    int last = bar.value();
    for (int x = at.x() - 1; x >= -10; --x) {
        at.setX(x);
        mouseEvent(QEvent::MouseMove, at, Qt::LeftButton);
        if (bar.value() != last) {
            last = bar.value();
            expected.push_back(opacity(last));
        }
    }
    mouseEvent(QEvent::MouseButtonRelease, at, Qt::NoButton);
    expected.push_back(opacity(30)); // letting go of the thumb is a notification of its own

    const std::vector<Message> sent = takeMessages();
    EXPECT_EQ(sent, expected);
    ASSERT_FALSE(sent.empty());
    EXPECT_GT(sent.size(), 10u) << "the opacity follows the thumb, not only its end position";
    EXPECT_EQ(sent.back(), opacity(30));
    EXPECT_EQ(bar.value(), 30);
}

// Every key, wheel step or click on the track bar sends the opacity, also when the position stays
// where it was: after "배경 투명" is unticked, that is how the window gets its opacity back.
TEST_F(SettingsPageTest, EveryNotificationOfTheTrackBarSendsThePosition)
{
    CDlgHelp& page = createPage();
    takeMessages();
    QSlider& bar = page.opacityBar();
    ASSERT_EQ(bar.value(), 100);

    const auto wheel = [&bar](int steps) {
        const QPointF at(bar.width() / 2.0, bar.height() / 2.0);
        QWheelEvent event(at, bar.mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &event);
    };
    const auto clickThumb = [&bar] {
        const QPoint at = thumbOf(bar).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&bar, &event);
        }
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<Message> sent;
    };
    const std::vector<Step> steps = {
        {"End at the top", [&] { sendKey(bar, Qt::Key_End); }, {opacity(100)}},
        {"a wheel step up at the top", [&] { wheel(1); }, {opacity(100)}},
        {"a click on the thumb", clickThumb, {opacity(100)}},
        {"Left", [&] { sendKey(bar, Qt::Key_Left); }, {opacity(99)}},
        {"Home", [&] { sendKey(bar, Qt::Key_Home); }, {opacity(30)}},
        {"Home at the bottom", [&] { sendKey(bar, Qt::Key_Home); }, {opacity(30)}},
        {"a wheel step down at the bottom", [&] { wheel(-1); }, {opacity(30)}},
        {"Page Up", [&] { sendKey(bar, Qt::Key_PageUp); }, {opacity(30 + bar.pageStep())}},
        {"End", [&] { sendKey(bar, Qt::Key_End); }, {opacity(100)}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(takeMessages(), step.sent) << step.what;
    }
}

// ---------------------------------------------------------------------------------------------------
// The sound list and its preview.

TEST_F(SettingsPageTest, ChoosingJingSendsSevenAndThePreviewPlaysItWithTheAlarmOff)
{
    RecordingAlarmPlayer& player = m_player;
    CDlgHelp& page = createPage();
    page.alarmBox().click();
    takeMessages();

    // Typing the first letter of a sound is how a user picks it from a closed list.
    QComboBox& list = page.soundList();
    list.setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    QApplication::sendEvent(&list, &press);

    EXPECT_EQ(list.currentText(), QStringLiteral("Jing"));
    EXPECT_EQ(takeMessages(), (std::vector<Message>{alarmKind(7)}));

    ASSERT_FALSE(page.alarmBox().isChecked());
    QPushButton* preview = buttonOf(page, QStringLiteral("듣기"));
    ASSERT_NE(preview, nullptr);
    preview->click();

    EXPECT_EQ(player.waves(), std::vector<int>{166});
    EXPECT_EQ(takeMessages(), std::vector<Message>{}) << "the preview tells the main window nothing";
}

TEST_F(SettingsPageTest, PreviewWithNothingSelectedPlaysTheFallback)
{
    RecordingAlarmPlayer& player = m_player;
    writeSettings("[ALRAM]\nKindOf=-1\n");
    CDlgHelp& page = createPage();
    ASSERT_EQ(page.soundList().currentIndex(), -1);
    page.OnPreview();
    EXPECT_EQ(player.waves(), std::vector<int>{157});
}

// ---------------------------------------------------------------------------------------------------
// "설정 저장".

TEST_F(SettingsPageTest, SaveWritesTheControlsIntoTheRecordAndTheFile)
{
    CDlgHelp& page = createPage();
    page.backgroundBox().click();
    page.alarmBox().click();
    page.mostTopBox().click();
    page.opacityBar().setValue(80);
    page.soundList().setCurrentIndex(7);
    // Changing controls writes nothing yet.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kFileName)));

    QPushButton* save = buttonOf(page, QStringLiteral("설정 저장"));
    ASSERT_NE(save, nullptr);
    save->click();

    EXPECT_FALSE(m_record.mostTop);
    EXPECT_FALSE(m_record.backgroundTransparent);
    EXPECT_EQ(m_record.transparencyRate, 80);
    EXPECT_FALSE(m_record.alarmOn);
    EXPECT_EQ(m_record.alarmKind, 7);
    EXPECT_TRUE(m_record.mouseOn);
    EXPECT_EQ(readSettings(), "[WINDOW]\n"
                              "IsMostTop=0\n"
                              "[BACKGROUND]\n"
                              "IsVisible=0\n"
                              "TransparencyRate=80\n"
                              "[ALRAM]\n"
                              "IsUse=0\n"
                              "KindOf=7\n"
                              "[MOUSE]\n"
                              "IsUse=1\n");
}

// Values the page could not show are saved as the controls show them; saving unchanged rewrites all six.
TEST_F(SettingsPageTest, SaveWithoutChangesStoresWhatTheControlsShow)
{
    writeSettings("[ALRAM]\nKindOf=14\n[BACKGROUND]\nTransparencyRate=20\n");
    CDlgHelp& page = createPage();
    takeMessages();
    QPushButton* save = buttonOf(page, QStringLiteral("설정 저장"));
    ASSERT_NE(save, nullptr);
    save->click();
    const std::string expected = "[ALRAM]\n"
                                 "KindOf=-1\n"
                                 "IsUse=1\n"
                                 "[BACKGROUND]\n"
                                 "TransparencyRate=30\n"
                                 "IsVisible=1\n"
                                 "[WINDOW]\n"
                                 "IsMostTop=1\n"
                                 "[MOUSE]\n"
                                 "IsUse=1\n";
    EXPECT_EQ(readSettings(), expected);
    save->click();
    EXPECT_EQ(readSettings(), expected) << "a second save keeps one line per key";
    EXPECT_EQ(takeMessages(), std::vector<Message>{}) << "saving tells the main window nothing";
}

// The page says what "설정 저장" did and when, and, while the options differ from what the file holds,
// that they do; back at the saved options it says when they were saved again.
TEST_F(SettingsPageTest, SaysWhenTheOptionsDifferFromTheFileAndWhenTheyWereSaved)
{
    CDlgHelp& page = createPage();
    const auto saved = [&] { return page.statusText(vek::StatusLine::Saved); };
    const QString unsaved = QStringLiteral("저장하지 않은 변경이 있습니다 (\"설정 저장\")");
    EXPECT_EQ(saved(), QString()) << "the options are the file's (here its defaults)";

    // Every control counts, and so does going back.
    struct Change
    {
        const char* name;
        std::function<void()> change;
        std::function<void()> back;
    };
    const Change changes[] = {
        {"항상 위로", [&] { page.mostTopBox().click(); }, [&] { page.mostTopBox().click(); }},
        {"배경 투명", [&] { page.backgroundBox().click(); }, [&] { page.backgroundBox().click(); }},
        {"알람 On/Off", [&] { page.alarmBox().click(); }, [&] { page.alarmBox().click(); }},
        // Unticking it unticks "배경 투명" too; ticking that again ticks both.
        {"마우스 사용", [&] { page.mouseBox().click(); }, [&] { page.backgroundBox().click(); }},
        {"투명도", [&] { page.opacityBar().setValue(80); }, [&] { page.opacityBar().setValue(100); }},
        {"알람 소리", [&] { page.soundList().setCurrentIndex(3); },
         [&] { page.soundList().setCurrentIndex(1); }},
    };
    for (const Change& c : changes) {
        c.change();
        EXPECT_EQ(saved(), unsaved) << c.name;
        EXPECT_EQ(page.statusTone(vek::StatusLine::Saved), vek::StatusTone::Problem) << c.name;
        c.back();
        EXPECT_EQ(saved(), QString()) << c.name << " set back";
    }

    page.alarmBox().click();
    buttonOf(page, QStringLiteral("설정 저장"))->click();
    const QString at = saved();
    ASSERT_TRUE(at.startsWith(QStringLiteral("저장했습니다 "))) << at.toStdString();
    const QTime when = QTime::fromString(at.mid(7), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(when.isValid()) << at.toStdString();
    EXPECT_LE(std::abs(when.secsTo(QTime::currentTime())), 2);
    EXPECT_EQ(page.statusTone(vek::StatusLine::Saved), vek::StatusTone::Good);
    EXPECT_TRUE(page.statusLabel(vek::StatusLine::Saved).text().startsWith(QStringLiteral("✔ ")));

    page.opacityBar().setValue(55);
    EXPECT_EQ(saved(), unsaved);
    page.opacityBar().setValue(100);
    EXPECT_EQ(saved(), at) << "back at what the file holds";
}

// A save refused (a link in the file's place) leaves the options unsaved, and the page says both.
TEST_F(SettingsPageTest, ARefusedSaveLeavesTheChangesUnsaved)
{
    writeSettings("[WINDOW]\nIsMostTop=1\n");
    ASSERT_TRUE(QFile::rename(m_dir.filePath(kFileName), m_dir.filePath(QStringLiteral("real.ini"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("real.ini")), m_dir.filePath(kFileName)));
    CDlgHelp& page = createPage();
    page.mostTopBox().click();
    buttonOf(page, QStringLiteral("설정 저장"))->click();
    EXPECT_EQ(page.statusText(vek::StatusLine::Saved),
              QStringLiteral("저장하지 않은 변경이 있습니다 (\"설정 저장\")"));
    EXPECT_FALSE(page.statusText(vek::StatusLine::SettingsNote).isEmpty());
    EXPECT_EQ(page.statusTone(vek::StatusLine::SettingsNote), vek::StatusTone::Problem);
}

// No sound output: a line says alarms will not be heard and why, and goes once sound works again.
TEST_F(SettingsPageTest, TheSoundLineShowsOnlyWhileAlarmsCannotBeHeard)
{
    CDlgHelp& page = createPage();
    EXPECT_TRUE(page.statusText(vek::StatusLine::Sound).isEmpty());
    page.SetSoundOutput(false, QStringLiteral("Connection refused"));
    EXPECT_EQ(
        page.statusText(vek::StatusLine::Sound),
        QStringLiteral("소리: 꺼짐. 소리 서버에 닿지 않아 알람이 들리지 않습니다 (Connection refused)."));
    EXPECT_EQ(page.statusTone(vek::StatusLine::Sound), vek::StatusTone::Problem);
    EXPECT_FALSE(page.statusLabel(vek::StatusLine::Sound).isHidden());
    page.SetSoundOutput(true, QString());
    EXPECT_TRUE(page.statusText(vek::StatusLine::Sound).isEmpty());
    EXPECT_TRUE(page.statusLabel(vek::StatusLine::Sound).isHidden());
}

// "음성 알림" reaches the file with "설정 저장" like every option, but a file saved with it never ticked is
// the file of old.
TEST_F(SettingsPageTest, TheVoiceIsSavedOnceTickedAndKeptThen)
{
    CDlgHelp& page = createPage();
    QPushButton* save = buttonOf(page, QStringLiteral("설정 저장"));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(readSettings().find("IsVoice"), std::string::npos);

    page.voiceBox().click();
    save->click();
    EXPECT_TRUE(m_record.voiceOn);
    EXPECT_NE(readSettings().find("[ALRAM]\nIsUse=1\nKindOf=1\nIsVoice=1\n"), std::string::npos);
    page.voiceBox().click();
    save->click();
    EXPECT_FALSE(m_record.voiceOn);
    EXPECT_NE(readSettings().find("[ALRAM]\nIsUse=1\nKindOf=1\nIsVoice=0\n"), std::string::npos);
}

// The voice's note is a status line above the buttons, shown while it has something to say, with all
// of its text on the accessibility bus.
TEST_F(SettingsPageTest, TheVoiceNoteIsAStatusLine)
{
    CDlgHelp& page = createPage();
    QLabel& note = page.statusLabel(vek::StatusLine::Voice);
    EXPECT_TRUE(note.isHidden()) << "nothing to say";
    const QString text = QStringLiteral("쓰지 않은 음성 파일: 혈돼.wav (5초보다 깁니다).");
    page.SetVoiceStatus(text);
    EXPECT_FALSE(note.isHidden());
    EXPECT_EQ(page.statusText(vek::StatusLine::Voice), text);
    EXPECT_EQ(note.accessibleName(), text);
    EXPECT_LE(note.geometry().bottom(), buttonOf(page, QStringLiteral("설정 저장"))->y());

    page.SetVoiceStatus(QString());
    EXPECT_TRUE(note.isHidden());
}

TEST_F(SettingsPageTest, ThePlaceLineNamesTheSettingsFileWithTheHomeFolderAsATilde)
{
    const QString home = QDir::homePath();
    const struct
    {
        std::string file;
        QString full;  // tooltip and accessible description: the whole line
        QString shown; // the label, when it fits
    } cases[] = {
        {home.toStdString() + "/.config/vekdozov2/" + kFileName,
         QStringLiteral("설정 파일: ~/.config/vekdozov2/") + kFileName, QString()},
        {"/srv/games/x.ini", QStringLiteral("설정 파일: /srv/games/x.ini"),
         QStringLiteral("설정 파일: /srv/games/x.ini")},
        // Only a whole folder name is shortened.
        {home.toStdString() + "x/a.ini", QStringLiteral("설정 파일: ") + home + QStringLiteral("x/a.ini"),
         QString()},
    };
    for (const auto& c : cases) {
        CPreference::SetPathOverride(c.file);
        m_page.reset();
        CDlgHelp& page = createPage();
        EXPECT_EQ(page.statusLabel(vek::StatusLine::SettingsFile).toolTip(), c.full);
        EXPECT_EQ(page.statusLabel(vek::StatusLine::SettingsFile).accessibleDescription(), c.full);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(page.statusLabel(vek::StatusLine::SettingsFile).text(), c.shown);
        }
        EXPECT_TRUE(
            page.statusLabel(vek::StatusLine::SettingsFile).text().startsWith(QStringLiteral("설정 파일: ")));
    }
    CPreference::SetPathOverride("");
}

TEST_F(SettingsPageTest, AVeryLongPathIsShortenedInTheMiddleToOneLine)
{
    const std::string deep = "/srv/" + std::string(300, 'd') + "/settings.ini";
    CPreference::SetPathOverride(deep);
    CDlgHelp& page = createPage();
    CPreference::SetPathOverride("");
    const QLabel& line = page.statusLabel(vek::StatusLine::SettingsFile);
    EXPECT_TRUE(line.text().startsWith(QStringLiteral("설정 파일: /srv/")));
    EXPECT_TRUE(line.text().endsWith(QStringLiteral("settings.ini")));
    EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.width());
    EXPECT_EQ(line.toolTip(), QStringLiteral("설정 파일: ") + QString::fromStdString(deep));
}

// Tab walks the controls as the player reads the page: top to bottom, left to right along a row.
TEST_F(SettingsPageTest, TabFollowsTheControlsTopToBottomAndLeftToRight)
{
    CDlgHelp& page = createPage();
    const auto nameOf = [&](const QWidget* w) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text();
        return w->accessibleName();
    };
    QStringList order;
    const QWidget* at = &page.mostTopBox();
    for (int steps = 0; steps < 50; ++steps) {
        if (at->parentWidget() == &page && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled())
            order << nameOf(at);
        at = at->nextInFocusChain();
        if (at == &page.mostTopBox())
            break;
    }
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("항상 위로"), QStringLiteral("배경 투명"), QStringLiteral("투명도"),
                           QStringLiteral("알람 On/Off"), QStringLiteral("음성 알림"), QStringLiteral("듣기"),
                           QStringLiteral("알람 소리"), QStringLiteral("마우스 사용"),
                           QStringLiteral("파티 공유"), QStringLiteral("파티..."), QStringLiteral("키 설정"),
                           QStringLiteral("사용법"), QStringLiteral("설정 저장")}));
}

// ---------------------------------------------------------------------------------------------------
// "키 설정".

// Runs the page's key dialog; while it is open, `act` plays the player, who must close it.
void withKeyDialog(CDlgHelp& page, const std::function<void(vek::KeyBindingsDialog&)>& act)
{
    bool ran = false;
    QTimer::singleShot(0, &page, [&] {
        auto* dialog = qobject_cast<vek::KeyBindingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("키 설정"));
        act(*dialog);
        ran = true;
        if (dialog->isVisible())
            dialog->reject();
    });
    page.keysButton().click();
    EXPECT_TRUE(ran);
}

TEST_F(SettingsPageTest, TheKeysButtonSitsLeftOfTheManualButton)
{
    CDlgHelp& page = createPage();
    const vek::DialogUnits units(page.font());
    EXPECT_EQ(page.keysButton().geometry(), units.rect(24, 174, 50, 14));
    EXPECT_EQ(page.keysButton().text(), QStringLiteral("키 설정"));
    QPushButton* manual = buttonOf(page, QStringLiteral("사용법"));
    ASSERT_NE(manual, nullptr);
    EXPECT_LT(page.keysButton().geometry().right(), manual->geometry().left());
}

// The bindings read go to the window at start; "확인" hands the dialog's to the window and the record
// at once, and the file gets them from "설정 저장" only; "취소" changes nothing.
TEST_F(SettingsPageTest, TheKeyDialogsBindingsGoToTheWindowAtOnceAndToTheFileWithTheSave)
{
    writeSettings("[KEYS]\nShowHide=#73\nSlot2=nonsense\n");
    m_sink.layout = keytest::usLayout();
    CDlgHelp& page = createPage();
    ASSERT_EQ(m_sink.bindings.size(), 1u);
    EXPECT_EQ(m_sink.bindings.back().binding(vek::KeyAction::ShowHide), vek::KeyBinding::physical(73));
    // The entry that fell back to its default is named on the file's status line.
    EXPECT_EQ(page.statusText(vek::StatusLine::SettingsNote),
              QStringLiteral("키 설정의 '2번 키' 값을 읽을 수 없어 기본 키를 씁니다."));
    const std::string before = readSettings();

    withKeyDialog(page, [](vek::KeyBindingsDialog& dialog) {
        EXPECT_EQ(dialog.keyButton(vek::KeyAction::ShowHide).text(), QStringLiteral("F7"));
        dialog.presetButton(vek::KeyPreset::NoKeypad).click();
        dialog.cancelButton().click();
    });
    EXPECT_EQ(m_sink.bindings.size(), 1u) << "취소 changes nothing";
    EXPECT_EQ(m_record.keyBindings.binding(vek::KeyAction::ShowHide), vek::KeyBinding::physical(73));

    withKeyDialog(page, [](vek::KeyBindingsDialog& dialog) {
        dialog.presetButton(vek::KeyPreset::NoKeypad).click();
        dialog.okButton().click();
    });
    // The preset leaves the toggle's own key.
    vek::KeyBindings noKeypad = vek::presetBindings(vek::KeyPreset::NoKeypad, keytest::usLayout());
    ASSERT_EQ(noKeypad.bind(vek::KeyAction::ShowHide, vek::KeyBinding::physical(73), nullptr), std::nullopt);
    ASSERT_EQ(m_sink.bindings.size(), 2u);
    EXPECT_EQ(m_sink.bindings.back(), noKeypad);
    EXPECT_EQ(m_record.keyBindings, noKeypad);
    EXPECT_EQ(readSettings(), before) << "nothing is written before 설정 저장";

    buttonOf(page, QStringLiteral("설정 저장"))->click();
    CPreference reread;
    reread.Load();
    EXPECT_EQ(reread.keyBindings, noKeypad);
    EXPECT_NE(readSettings().find("Slot3=Ctrl+Alt+#12\n"), std::string::npos);
}

} // namespace
