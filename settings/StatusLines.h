#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <array>
#include <memory>

class QPainter;
class QWidget;

namespace vek {

// The settings page's status lines, in the order they are shown. Each has its place: the first two above
// the first option, the others in the room above the buttons. A line without text takes no room. A
// feature with something to tell the player adds its line here, where its order says how it ranks.
enum class StatusLine
{
    // Above the first option.
    Keys,         // whether the desktop's keys are heard, and what to do when not
    LastKey,      // the last board key heard
                  // Above the buttons.
    SettingsFile, // where the settings file is; the first line to give up its room
    SettingsNote, // why the settings file was not read or not saved
    Saved,        // when the options were saved, or that they differ from the saved file
    Sound,        // why no alarm can be heard
    Party,        // the party's connection and who is there, while sharing is ticked
    SessionNote,  // what became of the session file at start
    SessionWrite, // why the session could not be written
    Voice,        // what became of the player's voice recordings
};
constexpr int kStatusLineCount = int(StatusLine::Voice) + 1;

// How a line reads at a glance, by a mark and a colour both.
enum class StatusTone
{
    Plain,   // information: light text, no mark
    Good,    // something works or is done: a check mark, green
    Problem, // something does not work or wants doing: a cross, amber
};

// The lines themselves: one label each, on a dark plate so that it reads on any picture, stacked in its
// area in the order above. A line that does not fit its area's width wraps; when the area runs out of
// room every line keeps one row, shortened, with the whole text in its tooltip; a line still without
// room is left out, the place line first. Each label's accessible name is its whole text, without the
// mark, so a screen reader reads what the player sees.
class StatusLines
{
public:
    // The labels are made as children of the page.
    explicit StatusLines(QWidget& page);
    ~StatusLines();
    StatusLines(const StatusLines&) = delete;
    StatusLines& operator=(const StatusLines&) = delete;

    // The two areas in the page's pixels, and the font of the lines.
    void setAreas(const QRect& top, const QRect& bottom, const QFont& font);
    // An empty text hides the line.
    void set(StatusLine line, const QString& text, StatusTone tone = StatusTone::Plain);
    QString text(StatusLine line) const;
    StatusTone tone(StatusLine line) const;
    QLabel& label(StatusLine line);
    const QLabel& label(StatusLine line) const;

    // Paints the plates of the lines shown; the page calls it after its background.
    void paintPlates(QPainter& painter) const;

    // The colours of the tones, and the plate's.
    static QColor colourOf(StatusTone tone);
    static QColor plateColour();

private:
    struct Line
    {
        std::unique_ptr<QLabel> label;
        QString text;
        StatusTone tone = StatusTone::Plain;
    };
    void layout();
    void layoutArea(const QRect& area, int first, int last);
    QString shown(const Line& line) const;

    QWidget& m_page;
    std::array<Line, kStatusLineCount> m_lines;
    QRect m_top;
    QRect m_bottom;
};

} // namespace vek
