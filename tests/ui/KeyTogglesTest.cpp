// The main window and the chosen keys: the bindings it hands the listener, the last-key line naming a
// key as the key dialog does, and the two toggles, "보이기/숨기기" and "클릭 통과", on any tab.
#include "app/CVekDozov2Dlg.h"
#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyAction.h"
#include "settings/KeyBindingsDialog.h"
#include "tests/keys/FakeKeyboards.h"
#include "tests/sounds/RecordingAlarmPlayer.h"
#include "tests/ui/FakeKeyListener.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using vek::KeyAction;
using vek::KeyBinding;

constexpr std::uint8_t kCtrlAlt = vek::kModCtrl | vek::kModAlt;

class KeyToggles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_keys.setLayout(keytest::usLayout());
        m_window = std::make_unique<CVekDozov2Dlg>(m_player, &m_keys);
        m_window->OnInitDialog();
        m_window->show();
        QApplication::processEvents();
        m_atStart = m_keys.bindings();
        // F7 and Ctrl+Alt+M for the toggles, Ctrl+Alt+3 for 3번 키, as the key dialog would hand them.
        m_chosen.bind(KeyAction::ShowHide, KeyBinding::physical(73), nullptr);
        m_chosen.bind(KeyAction::ClickThrough, KeyBinding::physical(58, kCtrlAlt), nullptr);
        m_chosen.bind(KeyAction::Slot3, KeyBinding::physical(12, kCtrlAlt), nullptr);
        m_window->setKeyBindings(m_chosen);
    }

    void TearDown() override { m_window.reset(); }

    void send(KeyAction action, bool release = false)
    {
        unsigned char block[vek::kHookKeyRecordSize];
        vek::encodeHookKeyRecord(vek::makeHookKeyRecord(vek::actionVirtualKey(action), release), block);
        m_keys.deliver(block, sizeof block);
    }

    void selectTab(int position)
    {
        m_window->tab().SetCurSel(position);
        QApplication::processEvents();
    }

    // "키 설정", a preset, "확인", as the player chooses it.
    void choosePreset(vek::KeyPreset preset)
    {
        bool ran = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            auto* dialog = qobject_cast<vek::KeyBindingsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->presetButton(preset).click();
            dialog->okButton().click();
            ran = true;
        });
        m_window->help().keysButton().click();
        ASSERT_TRUE(ran);
    }

    std::string lastKey() const
    {
        return m_window->help().statusText(vek::StatusLine::LastKey).toStdString();
    }

    vek::test::RecordingAlarmPlayer m_player;
    FakeKeyListener m_keys;
    std::unique_ptr<CVekDozov2Dlg> m_window;
    vek::KeyBindings m_atStart;
    vek::KeyBindings m_chosen;
};

TEST_F(KeyToggles, TheListenerGetsTheBindingsAndTheLastKeyLineNamesThemAsTheDialogDoes)
{
    EXPECT_EQ(m_atStart, vek::KeyBindings()) << "the settings page's bindings at start, the defaults here";
    EXPECT_EQ(m_keys.bindings(), m_chosen);
    send(KeyAction::Slot3);
    EXPECT_EQ(lastKey(), "마지막 키: Ctrl+Alt+3");
    send(KeyAction::Reset, true);
    EXPECT_EQ(lastKey(), "마지막 키: Ctrl+Alt+3") << "a release names nothing";
    send(KeyAction::Reset);
    EXPECT_EQ(lastKey(), "마지막 키: Delete");
    send(KeyAction::ClickThrough);
    EXPECT_EQ(lastKey(), "마지막 키: Ctrl+Alt+M");

    // A code of no action, or of an action without a key now, names nothing.
    m_chosen.unbind(KeyAction::Slot9);
    m_window->setKeyBindings(m_chosen);
    send(KeyAction::Slot9);
    unsigned char block[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(vek::makeHookKeyRecord(0x41, false), block);
    m_keys.deliver(block, sizeof block);
    EXPECT_EQ(lastKey(), "마지막 키: Ctrl+Alt+M");
}

// Hidden and shown again where it was, on the settings page or a board; keys are heard while hidden,
// and the shown board still acts on them.
TEST_F(KeyToggles, ShowHideHidesTheWholeOverlayAndShowsItAgainWhereItWas)
{
    for (int tab : {0, 1}) {
        selectTab(tab);
        m_window->move(140 + tab * 10, 90);
        QApplication::processEvents();
        const QPoint at = m_window->pos();
        send(KeyAction::ShowHide);
        EXPECT_TRUE(m_window->isHidden()) << "tab " << tab;
        send(KeyAction::ShowHide, true);
        EXPECT_TRUE(m_window->isHidden()) << "a release toggles nothing";
        if (tab == 1) {
            vek::Board& board = m_window->boardPage(0).board();
            QElapsedTimer waited;
            waited.start();
            while (board.snapshot().slots[2].pulse < vek::Board::kPulseThreshold && waited.elapsed() < 5000) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
            send(KeyAction::Slot3);
            EXPECT_TRUE(board.snapshot().slots[2].running) << "heard while hidden";
        }
        send(KeyAction::ShowHide);
        EXPECT_FALSE(m_window->isHidden());
        EXPECT_EQ(m_window->pos(), at);
        EXPECT_EQ(m_window->tab().GetCurSel(), tab);
    }
}

// A mode of its own: the options stay as they are, "마우스 사용" and "배경 투명" included; the window takes
// no click while it is on, and both boards show its mark. The key turns it off again, on any tab.
TEST_F(KeyToggles, ClickThroughIsAModeOfItsOwnWithAMarkOnEachBoard)
{
    CDlgHelp& page = m_window->help();
    ASSERT_TRUE(page.mouseBox().isChecked());
    ASSERT_TRUE(page.backgroundBox().isChecked());
    const auto marks = [this] {
        return std::vector<bool>{
            m_window->boardPage(0).clickThroughMark().isVisibleTo(&m_window->boardPage(0)),
            m_window->boardPage(1).clickThroughMark().isVisibleTo(&m_window->boardPage(1))};
    };
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    selectTab(2);
    send(KeyAction::ClickThrough);
    EXPECT_TRUE(m_window->clickThrough());
    EXPECT_TRUE(m_window->effects().clickThrough());
    EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
    EXPECT_EQ(m_window->boardPage(0).clickThroughMark().text(), QStringLiteral("클릭 통과"));
    EXPECT_TRUE(page.mouseBox().isChecked());
    EXPECT_TRUE(page.backgroundBox().isChecked());
    EXPECT_TRUE(m_window->transparentBackground());
    EXPECT_EQ(m_window->boardPage(1).board().mouseOption(), 1);
    send(KeyAction::ClickThrough, true);
    EXPECT_TRUE(m_window->clickThrough()) << "a release toggles nothing";

    // The see-through board keeps its mark among its controls.
    EXPECT_TRUE(m_window->effects().shape().intersects(
        QRect(m_window->boardPage(1).clickThroughMark().mapTo(m_window.get(), QPoint(0, 0)),
              m_window->boardPage(1).clickThroughMark().size())));

    selectTab(0);
    send(KeyAction::ClickThrough);
    EXPECT_FALSE(m_window->clickThrough());
    EXPECT_FALSE(m_window->effects().clickThrough());
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(page.mouseBox().isChecked());
    EXPECT_EQ(m_window->tab().GetCurSel(), 0);
}

// The settings page's key line and the slot buttons name the slot keys bound now; with the defaults, the
// buttons show the boards' texts byte for byte.
TEST_F(KeyToggles, TheKeyLineAndTheSlotButtonsNameTheKeysBoundNow)
{
    const auto text = [](vek::BoardPage& page, int key) {
        QElapsedTimer waited;
        waited.start();
        while (page.slotButton(key)->text().isEmpty() && waited.elapsed() < 5000)
            QApplication::processEvents();
        return page.slotButton(key)->text().toStdString();
    };
    const auto keyLine = [this] { return m_window->help().statusText(vek::StatusLine::Keys).toStdString(); };
    vek::BoardPage& hyulpoong = m_window->boardPage(0);
    vek::BoardPage& buyodo = m_window->boardPage(1);

    // The fixture's keys: Ctrl+Alt+3 for 3번 키, the keypad for the others.
    EXPECT_EQ(text(hyulpoong, 3), "[Ctrl+Alt+3]\n지휘 사갈\n");
    EXPECT_EQ(text(buyodo, 3), "[Ctrl+Alt+3]\n월각수\n");
    EXPECT_EQ(text(hyulpoong, 2), "[2 Key]\n흰길 사갈\n");

    choosePreset(vek::KeyPreset::NoKeypad);
    EXPECT_EQ(keyLine(), "전역 키: 켜짐. 게임 창에 초점이 있어도 Ctrl+Alt+1~9 키를 듣습니다.");
    EXPECT_EQ(text(hyulpoong, 9), "[Ctrl+Alt+9]\n언덕 돼지\n");
    EXPECT_EQ(text(buyodo, 1), "[Ctrl+Alt+1]\n빙백신조\n");

    choosePreset(vek::KeyPreset::Keypad);
    EXPECT_EQ(keyLine(), "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다.");
    const std::vector<std::string> hyulpoongTexts = {
        "[1 Key]\n무막 옆 사갈\n", "[2 Key]\n흰길 사갈\n",  "[3 Key]\n지휘 사갈\n",
        "[4 Key]\n무막 뒤 사갈\n", "[5 Key]\n중앙 돼지2\n", "[6 Key]\n혼막 사갈\n",
        "[7 Key]\n혈돼\n",         "[8 Key]\n중앙 돼지1\n", "[9 Key]\n언덕 돼지\n"};
    const std::vector<std::string> buyodoTexts = {"[1 Key]\n빙백신조\n", "[2 Key]\n대왕고룡\n",
                                                  "[3 Key]\n월각수\n",   "[4 Key]\n폭열신조\n",
                                                  "[5 Key]\n월석고룡\n", "[6 Key]\n수호신장\n"};
    for (int key = 1; key <= 9; ++key)
        EXPECT_EQ(text(hyulpoong, key), hyulpoongTexts[std::size_t(key - 1)]);
    for (int key = 1; key <= 6; ++key)
        EXPECT_EQ(text(buyodo, key), buyodoTexts[std::size_t(key - 1)]);
}

// While a dialog of the overlay is open (the key dialog waits for the very key), the toggles wait too.
TEST_F(KeyToggles, TheTogglesDoNothingWhileADialogOfTheOverlayIsOpen)
{
    QDialog dialog(m_window.get());
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        send(KeyAction::ShowHide);
        send(KeyAction::ClickThrough);
        EXPECT_FALSE(m_window->isHidden());
        EXPECT_FALSE(m_window->clickThrough());
        EXPECT_EQ(lastKey(), "마지막 키: Ctrl+Alt+M") << "still named";
        ran = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(ran);
}

} // namespace
