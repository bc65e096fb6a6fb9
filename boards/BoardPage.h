#pragma once

#include "boards/SlotButton.h"
#include "core/boards/Board.h"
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

// What both board pages share: the controls at their template places, the stretched background
// picture, the board engine with its loops, and the bridge from the engine to the widgets.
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

    // Replaces the background picture; painted from the next repaint on.
    void SetBackgroundPicture(int bitmapId);
    int backgroundPicture() const { return m_backgroundId; }
    bool backgroundIsColourKey() const;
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

    // Where a page's controls go, as its dialog template has them.
    struct SlotPlace
    {
        int key;
        int controlId;
        QRect units; // x, y, width, height in dialog units
    };
    struct Template
    {
        int summaryId;
        std::vector<SlotPlace> slotPlaces;
        bool hasHiddenCaption;
    };

protected:
    // Makes the page's board with the page's display, clock, alarm player and error reporter.
    using BoardFactory = std::unique_ptr<vek::Board> (*)(vek::BoardDisplay& display, vek::TimeSource& time,
                                                         vek::AlarmPlayer& alarm,
                                                         vek::LoopErrorReporter& errors);
    template <typename BoardType>
    static std::unique_ptr<vek::Board> boardOf(vek::BoardDisplay& display, vek::TimeSource& time,
                                               vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors)
    {
        return std::make_unique<BoardType>(display, time, alarm, errors);
    }

    // A page named `objectName`, on the picture `backgroundId`, with its controls at the places of the
    // template and the board the factory makes. The template is kept, not copied: a constant of the page
    // class's source. The alarm player is the application's one sound output; it must outlive the page.
    BoardPage(const char* objectName, int backgroundId, const Template& page, BoardFactory boardFactory,
              vek::AlarmPlayer& alarm);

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

    const Template& m_template;
    BoardFactory m_boardFactory;
    std::unique_ptr<Display> m_display;
    vek::AlarmPlayer& m_alarm;
    vek::SystemTimeSource m_time;
    std::unique_ptr<vek::Board> m_board;

    vek::StretchedPicture m_background;
    int m_backgroundId;

    QLabel m_clock;                   // 1027
    QPlainTextEdit m_summary;         // 1051 / 1052
    QPushButton m_reset;              // 1032
    QCheckBox m_minusTen;             // 1040
    QLabel m_caption;                 // 1029, hidden
    QLabel m_clickThroughMark;        // shown while "클릭 통과" is on
    std::vector<SlotButton*> m_slots; // by key, children of the page
};

} // namespace vek
