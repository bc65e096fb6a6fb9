#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QTextLayout>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

class QPainter;

namespace vek {

// What a slot button shows beyond its icon and text, read from its icon: each state has a face of its
// own, so that a glance tells a counting slot from a Ready or a Live one.
enum class SlotLook
{
    Idle,     // quiet: the plain metal
    Counting, // calm: a cool steel tint
    ReadyOn,  // loud: warm amber, while the blink flag is 1
    ReadyOff, // the same, paler, while the blink flag is 0: the face blinks with the icon
    Live,     // a pale green face inside a thick dark green edge
};
constexpr int kSlotLookCount = 5;
SlotLook slotLookForIcon(int iconId);

// The tinted metal colour of a look, from the button colour of the palette.
QColor slotFaceColour(SlotLook look, const QColor& button);

// A line's glyphs, shaped once for the font as a painter's device resolves it. Shaping is the costly
// part of drawing a line; a counting slot keeps three of its four lines from one second to the next.
struct ShapedSlotLine
{
    QTextLayout layout;
    int dpi = 0;    // of the device the line was shaped for; 0 before it is first shaped
    int shapes = 0; // how often it was shaped: once, unless its device or font changes
};

// How a slot button draws one line of its text: in the button's font when it fits the width; else in a
// smaller font, down to 70 % of the size, so that the long marks stay whole; cut with an ellipsis only
// when even that is too wide.
struct SlotLine
{
    QFont font;
    QString text;
    // Where a cache keeps the line shaped for drawing (see drawSlotLine); null for a line fitted on its own.
    std::shared_ptr<ShapedSlotLine> shaped;
};

// The text with its first line replaced by the key line, where the line is a key's name in brackets and
// the key line is not empty; else the text as it is.
QString slotTextWithKeyLine(const QString& text, const QString& keyLine);

SlotLine fitSlotLine(const QFont& font, const QString& line, int width);
// The same, going down to smallestScale of the font's size at most.
SlotLine fitSlotLine(const QFont& font, const QString& line, int width, qreal smallestScale);
// Lays `text` out on one line as drawText would, in `font` as resolved for a device of `dpi`.
void shapeSlotLine(ShapedSlotLine& shaped, const QFont& font, const QString& text, int dpi,
                   Qt::LayoutDirection direction);
// Draws the line centred in `rect`, pixel for pixel as QPainter::drawText does with AlignCenter and
// TextDontClip, through the line's shaped glyphs when it has them (shaping it first if they were made
// for another font or device).
void drawSlotLine(QPainter& painter, const QRect& rect, const SlotLine& line);

// Where a slot button draws its icon and lines. A running slot's last line is its remaining time: it is
// drawn the largest and boldest, the lines above it a little smaller.
struct SlotLayout
{
    QRect icon; // empty without an icon
    QVector<QRect> lineRects;
    QVector<SlotLine> lines;
};
// Inside the button the text keeps this margin to each side, in device-independent pixels.
constexpr int kSlotTextMargin = 5;

// Lines fitted by an earlier layout, by their place in the text: while a slot counts, only its last line
// changes, and measuring a line is the costly part of laying a slot out. An entry is used again only for
// the same line, font, width and smallest scale. Given the widget it is drawn on, a new line is shaped
// for that widget and measured by those glyphs, so that a line that fits is shaped once, not once to
// measure and again to draw.
class SlotLineCache
{
public:
    struct Fitted
    {
        SlotLine line;
        int height = 0;       // of the fitted line's font
        int sourceAscent = 0; // of the font the line was fitted from
    };
    const Fitted& fit(int index, const QFont& font, const QString& line, int width, qreal smallestScale,
                      const QWidget* widget = nullptr);

    // A running slot's two fonts, derived from the button's: kept until the button's font changes.
    struct Fonts
    {
        QFont countdown;
        QFont other;
    };
    const Fonts& fontsFor(const QFont& font);

private:
    struct Entry
    {
        QFont font;
        QString source;
        int width = -1;
        qreal smallestScale = 0;
        Fitted fitted;
    };
    QVector<Entry> m_entries;
    std::optional<QFont> m_base; // the button's font the two were derived from
    Fonts m_fonts;
};

// Without a cache every line is measured afresh. `widget`, where the lines will be drawn, lets the cache
// shape them as it measures them.
SlotLayout layoutSlot(QSize size, const QFont& font, const QString& text, bool hasIcon, bool emphasiseLast,
                      SlotLineCache* cache = nullptr, const QWidget* widget = nullptr);

// The metal face: random diagonal strokes over a diagonal gradient with noise, from the button colours.
QImage makeMetalShade(QSize size, QColor face, int granularity, int highlight, quint32 seed);

// A board's slot view: several lines of text under a 24 x 24 icon, on a brushed-metal face tinted by
// the slot's state.
class SlotButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SlotButton(QWidget* parent = nullptr);

    // Both repaint only when something changed.
    void setSlotText(const QString& text);
    // A line shown in place of the text's first line while it is a key's name in brackets ("[1 Key]"): the
    // key the player bound to the slot ("[Ctrl+Alt+1]"). Empty shows the text as it is.
    void setKeyLine(const QString& line);
    void setSlotIcon(int iconId);
    int slotIcon() const { return m_iconId; }
    vek::SlotLook look() const { return vek::slotLookForIcon(m_iconId); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QPixmap& face(vek::SlotLook look);
    void loadIcon();

    void showText();

    QString m_boardText; // as the board gives it
    QString m_keyLine;
    int m_iconId = 0;
    QPixmap m_icon;
    qreal m_iconRatio = 1; // the device pixel ratio the icon was taken for
    // The faces, made once per look and size: a state change only picks another one.
    std::array<QPixmap, vek::kSlotLookCount> m_faces;
    vek::SlotLineCache m_lines;
};

} // namespace vek
