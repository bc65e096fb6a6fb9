#pragma once

#include "boards/SlotButton.h"
#include "core/boards/Board.h"
#include "core/boards/BoardCatalog.h"
#include "core/boards/BoardDisplay.h"
#include "core/boards/LoopErrorReporter.h"
#include "core/boards/SystemTimeSource.h"
#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeyboardMap.h"
#include "core/sounds/AlarmSound.h"
#include "widgets/StretchedPicture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

namespace vek {

// The page of one board of the catalog: its controls (the slot buttons where the board file places them,
// or laid out as the keypad is), the stretched background picture, the board engine with its loops, and
// the bridge from the engine to the widgets.
class BoardPage : public QWidget, private vek::LoopErrorReporter
{
    Q_OBJECT

public:
    ~BoardPage() override;

    // Creates the controls in the tab control and runs the page start (labels, reset, the five loops);
    // a session given is taken back between the reset and the loops.
    void Create(QWidget* parent, const vek::BoardSession* session = nullptr);
    // Stops and joins the board's loops; the main window calls it before any page goes.
    void StopLoops();

    void OnHookKey(const HookKeyRecord& record);
    void SetAlarmKind(std::int32_t kind);
    void SetAlarmSwitch(bool on);
    void SetMouseOption(std::int32_t value);
    // Shows or hides the mark that says "클릭 통과" is on: every click on the overlay goes to the window
    // beneath.
    void SetClickThroughMark(bool on);
    // Each slot button names its key in place of its first line ("[1 Key]") while that key is not the
    // default one; with the default it shows the board's text as it is.
    void SetSlotKeys(const vek::KeyBindings& bindings, const vek::KeyboardMap* layout);

    // The see-through picture (all colour key) or the board's own; a shown page repaints with it.
    void SetSeeThroughBackground(bool seeThrough);
    bool backgroundIsColourKey() const { return m_seeThrough; }
    const vek::BoardDefinition& definition() const { return *m_definition.definition; }
    // The page's controls, in page coordinates: everything of the page that is not background.
    QRegion controlsRegion() const;

    void setVisible(bool visible) override;

    vek::Board& board() { return *m_board; }
    SlotButton* slotButton(int key) const;
    QLabel& clockLabel() { return m_clock; }
    QPlainTextEdit& summaryBox() { return m_summary; }
    QPushButton& resetButton() { return m_reset; }
    QCheckBox& minusTenBox() { return m_minusTen; }
    QLabel& clickThroughMark() { return m_clickThroughMark; }

    // Where a slot button goes, in dialog units: the board file's place, or the keypad's (7 8 9 on top),
    // as many rows as the slots need from the top of the slot area.
    static QRect slotPlace(const vek::BoardDefinition& board, int key);

    // The page of `board` on its own picture. The alarm player is the application's one sound output; it
    // must outlive the page.
    BoardPage(const vek::BoardCatalog::Board& board, vek::AlarmPlayer& alarm);

protected:
    // The board the factory makes; a test page may make another.
    virtual std::unique_ptr<vek::Board> makeBoard(vek::BoardDisplay& display, vek::TimeSource& time,
                                                  vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors);

    // Shows a loop's start failure; a message box with an OK button.
    virtual void showLoopError(const QString& text);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Display;

    void reportLoopStartFailure(const std::string& text) override;
    void applyMinusTenLook(bool on);
    void applyMouseOption();

    // Called on the UI thread by the display bridge: each effect onto its control.
    void showEffects(const std::vector<vek::BoardEffects::Effect>& effects);

    const vek::BoardCatalog::Board m_definition;
    std::unique_ptr<Display> m_display;
    vek::AlarmPlayer& m_alarm;
    vek::SystemTimeSource m_time;
    std::unique_ptr<vek::Board> m_board;

    vek::StretchedPicture m_background;
    QPixmap m_ownPicture; // the board's picture; null for a board without one
    bool m_seeThrough = false;

    QLabel m_clock;                   // 1027
    QPlainTextEdit m_summary;         // 1051 / 1052
    QPushButton m_reset;              // 1032
    QCheckBox m_minusTen;             // 1040
    QLabel m_caption;                 // 1029, hidden
    QLabel m_clickThroughMark;        // shown while "클릭 통과" is on
    std::vector<SlotButton*> m_slots; // by key, children of the page
};

} // namespace vek
