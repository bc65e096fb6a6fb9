#include "boards/BoardPage.h"

#include "core/ResourceIds.h"
#include "core/boards/RuleBoard.h"
#include "core/keys/KeyStatus.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// The template's controls end 180 units from its left edge; a little margin beyond them.
constexpr int kUsedWidth = 182;
constexpr int kPointSize = 8;
const QColor kPureGreen(0, 255, 0);
const QColor kClickThroughAmber(0xff, 0xc8, 0x40);
// The slot buttons' control ids by key, as the page templates always had them.
constexpr int kSlotControlIds[9] = {1002, 1011, 1012, 1014, 1015, 1024, 1016, 1017, 1018};
// The keypad layout: buttons 54 x 48 units, 6 apart, from the top of the slot area.
constexpr int kSlotAreaTop = 48;
constexpr int kKeypadWidth = 54, kKeypadHeight = 48, kKeypadGap = 6, kKeypadLeft = 6;
// The see-through picture is all this colour; the page leaves its pixels transparent.
const QColor kSeeThroughKey(255, 0, 255);

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

namespace vek {

// The engine's batches, handed to the UI thread. Each batch is queued whole, as one call, also those made
// on the UI thread, so the widgets see the effects in the order the board made them; none waits. An
// effect that would show what its control already shows is dropped before it is queued: the loops
// rewrite their texts several times a second, and a batch with nothing new does not wake the UI thread.
//
// While the page is hidden its texts and icons are only remembered, not queued: nobody sees them, and
// the hidden board's countdowns and summary would otherwise cost the UI thread a wake and a layout every
// second. When the page is shown again, the latest of each withheld one is queued at once, behind
// whatever was queued before. The tick of "- 10 초" is never withheld.
class BoardPage::Display final : public vek::BoardDisplay
{
public:
    explicit Display(BoardPage* page) : m_page(page) {}

    void apply(vek::BoardEffects::Batch batch) override
    {
        std::vector<Effect> fresh;
        const std::lock_guard lock(m_mutex);
        for (const auto& effect : batch) {
            if (!changed(effect))
                continue;
            if (m_shown || effect.kind == Kind::MinusTenCheck)
                fresh.push_back(effect);
        }
        post(std::move(fresh));
    }

    // On the UI thread, as the page is shown or hidden. Shown again, the latest of each withheld text
    // and icon is queued behind whatever was queued before.
    void setShown(bool shown)
    {
        const std::lock_guard lock(m_mutex);
        m_shown = shown;
        if (!shown)
            return;
        std::vector<Effect> latest;
        auto add = [&](Kind kind, int key, auto& memory) {
            if (!memory.withheld)
                return;
            memory.withheld = false;
            Effect& effect = latest.emplace_back();
            effect.kind = kind;
            effect.key = key;
            setValue(effect, *memory.last);
        };
        add(Kind::ClockText, 0, m_clock);
        for (std::size_t key = 0; key < m_slotTexts.size(); ++key)
            add(Kind::SlotText, int(key), m_slotTexts[key]);
        for (std::size_t key = 0; key < m_slotIcons.size(); ++key)
            add(Kind::SlotIcon, int(key), m_slotIcons[key]);
        add(Kind::SummaryText, 0, m_summary);
        add(Kind::CaptionText, 0, m_caption);
        post(std::move(latest));
    }

private:
    using Kind = vek::BoardEffects::Kind;
    using Effect = vek::BoardEffects::Effect;

    // What was last remembered for a control (nothing yet for one never shown), and whether that is
    // still to be queued because the page was hidden.
    template <typename Value> struct Memory
    {
        std::optional<Value> last;
        bool withheld = false;
    };

    static void setValue(Effect& effect, const std::string& text) { effect.text = text; }
    static void setValue(Effect& effect, int value) { effect.value = value; }

    // Under m_mutex, so that the queue holds the batches in the order their values were remembered.
    void post(std::vector<Effect> effects)
    {
        if (effects.empty())
            return;
        QMetaObject::invokeMethod(
            m_page, [page = m_page, effects = std::move(effects)] { page->showEffects(effects); },
            Qt::QueuedConnection);
    }

    // True when the effect shows something else than what was last remembered for its control, which it
    // then becomes. The tick of "- 10 초" is always queued: a click may have changed it meanwhile.
    bool changed(const Effect& effect)
    {
        switch (effect.kind) {
        case Kind::ClockText:
            return remember(m_clock, effect.text);
        case Kind::SlotText:
            return effect.key < 0 || remember(atKey(m_slotTexts, effect.key), effect.text);
        case Kind::SlotIcon:
            return effect.key < 0 || remember(atKey(m_slotIcons, effect.key), effect.value);
        case Kind::SummaryText:
            return remember(m_summary, effect.text);
        case Kind::CaptionText:
            return remember(m_caption, effect.text);
        case Kind::MinusTenCheck:
            return true;
        case Kind::Alarm:
            break;
        }
        return false;
    }

    template <typename Value> bool remember(Memory<Value>& memory, const Value& value)
    {
        if (memory.last && *memory.last == value)
            return false;
        memory.withheld = !m_shown;
        if (memory.last)
            *memory.last = value; // a text keeps its storage
        else
            memory.last.emplace(value);
        return true;
    }

    template <typename Value> static Memory<Value>& atKey(std::vector<Memory<Value>>& byKey, int key)
    {
        if (std::size_t(key) >= byKey.size())
            byKey.resize(std::size_t(key) + 1);
        return byKey[std::size_t(key)];
    }

    BoardPage* m_page;
    std::mutex m_mutex;
    bool m_shown = true; // until the page is hidden, a page never shown included
    Memory<std::string> m_clock;
    Memory<std::string> m_summary;
    Memory<std::string> m_caption;
    std::vector<Memory<std::string>> m_slotTexts; // by key
    std::vector<Memory<int>> m_slotIcons;         // by key
};

QRect BoardPage::slotPlace(const vek::BoardDefinition& board, int key)
{
    const vek::SlotDefinition& slot = board.slots[std::size_t(key - 1)];
    if (slot.place)
        return QRect((*slot.place)[0], (*slot.place)[1], (*slot.place)[2], (*slot.place)[3]);
    const int rows = (int(board.slots.size()) + 2) / 3;
    const int row = rows - 1 - (key - 1) / 3; // key 1 on the bottom row, as on the keypad
    const int column = (key - 1) % 3;
    return QRect(kKeypadLeft + column * (kKeypadWidth + kKeypadGap),
                 kSlotAreaTop + row * (kKeypadHeight + kKeypadGap), kKeypadWidth, kKeypadHeight);
}

BoardPage::BoardPage(const vek::BoardCatalog::Board& board, vek::AlarmPlayer& alarm)
    : m_definition(board), m_display(std::make_unique<Display>(this)), m_alarm(alarm),
      m_clock(QStringLiteral("현재 시간"), this), m_summary(this), m_reset(QStringLiteral("리셋"), this),
      m_minusTen(QStringLiteral("- 10 초"), this), m_caption(fromUtf8(board.definition->placeholder), this),
      m_clickThroughMark(QStringLiteral("클릭 통과"), this)
{
    setObjectName(QStringLiteral("board-") + fromUtf8(board.definition->id));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_background.setColourKey(kSeeThroughKey);
    // A built-in board's picture is the program's own; a player's lies beside its file, where the board
    // file was checked to name a picture.
    const std::string& picture = board.definition->picture;
    if (!picture.empty())
        m_ownPicture = board.file.empty()
                           ? QPixmap(QStringLiteral(":/boards/") + fromUtf8(picture))
                           : QPixmap(QString::fromStdString((board.file.parent_path() / picture).string()));
    m_background.setPicture(m_ownPicture);
    m_clock.setObjectName(QStringLiteral("ctl1027"));
    m_reset.setObjectName(QStringLiteral("ctl1032"));
    m_minusTen.setObjectName(QStringLiteral("ctl1040"));
    m_caption.setObjectName(QStringLiteral("ctl1029"));
    m_clickThroughMark.setObjectName(QStringLiteral("clickThroughMark"));
}

BoardPage::~BoardPage()
{
    StopLoops();
}

void BoardPage::Create(QWidget* parent, const vek::BoardSession* session)
{
    setParent(parent);
    // Where a font's metrics make the template wider than the tab control the page sits in, the whole
    // layout shrinks alike, its font included, so that the rightmost column stays on the page.
    const QFont pageFont = vek::dialogFont(kPointSize);
    const int room = parent != nullptr ? parent->width() : 0;
    const int used = vek::DialogUnits(pageFont).x(kUsedWidth);
    const double scale = room > 0 && used > room ? double(room) / used : 1.0;
    QFont shownFont = pageFont;
    shownFont.setPointSizeF(pageFont.pointSizeF() * scale);
    setFont(shownFont);
    const vek::DialogUnits units(pageFont, scale);

    m_clock.setGeometry(units.rect(6, 3, 114, 12));
    m_clock.setAlignment(Qt::AlignCenter);
    // Rewritten every second: plain text spares the label its check for markup each time.
    m_clock.setTextFormat(Qt::PlainText);
    m_clock.setFrameShape(QFrame::Box);
    m_clock.setAutoFillBackground(true);

    m_summary.setObjectName(QStringLiteral("summary"));
    m_summary.setGeometry(units.rect(6, 18, 114, 28));
    m_summary.setReadOnly(true);
    m_summary.setLineWrapMode(QPlainTextEdit::NoWrap);
    m_summary.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summary.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summary.setFocusPolicy(Qt::NoFocus);
    m_summary.document()->setDocumentMargin(1);
    m_summary.setAccessibleName(QStringLiteral("다음에 나올 몬스터"));

    m_reset.setGeometry(units.rect(126, 3, 54, 12));
    m_reset.setFocusPolicy(Qt::NoFocus);
    // Its rounded corners are filled with the dialog colour, not left to the background: on the
    // see-through background they would show magenta, as the window keeps the control's whole rectangle.
    m_reset.setAutoFillBackground(true);
    m_minusTen.setGeometry(units.rect(126, 27, 54, 8));
    m_minusTen.setFocusPolicy(Qt::NoFocus);
    applyMinusTenLook(false);

    // A board with a placeholder has the hidden caption that holds it; another does without it.
    m_caption.hide();
    if (!definition().placeholder.empty()) {
        m_caption.setGeometry(units.rect(78, 198, 114, 18));
        m_caption.setAlignment(Qt::AlignCenter);
        m_caption.setEnabled(false);
    } else {
        m_caption.setParent(nullptr);
    }

    // In the gap between "리셋" and "- 10 초", which both pages leave free: dark on amber, so that it reads
    // on the map and on a see-through background alike.
    m_clickThroughMark.setGeometry(units.rect(126, 16, 54, 10));
    m_clickThroughMark.setAlignment(Qt::AlignCenter);
    m_clickThroughMark.setTextFormat(Qt::PlainText);
    m_clickThroughMark.setFrameShape(QFrame::Box);
    QPalette markLook = m_clickThroughMark.palette();
    markLook.setColor(QPalette::Window, kClickThroughAmber);
    markLook.setColor(QPalette::WindowText, Qt::black);
    m_clickThroughMark.setPalette(markLook);
    m_clickThroughMark.setAutoFillBackground(true);
    QFont markFont = shownFont;
    markFont.setBold(true);
    m_clickThroughMark.setFont(markFont);
    m_clickThroughMark.hide();

    // Created top row first, left to right, as the keypad reads: the tab order follows the places.
    const int slotCount = int(definition().slots.size());
    m_slots.assign(std::size_t(slotCount) + 1, nullptr);
    std::vector<int> keys(static_cast<std::size_t>(slotCount));
    for (int key = 1; key <= slotCount; ++key)
        keys[std::size_t(key - 1)] = key;
    std::stable_sort(keys.begin(), keys.end(), [this](int a, int b) {
        const QRect pa = slotPlace(definition(), a), pb = slotPlace(definition(), b);
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    for (int key : keys) {
        const QRect place = slotPlace(definition(), key);
        auto* button = new SlotButton(this);
        button->setObjectName(QStringLiteral("ctl%1").arg(kSlotControlIds[key - 1]));
        button->setGeometry(units.rect(place.x(), place.y(), place.width(), place.height()));
        m_slots[std::size_t(key)] = button;
        connect(button, &SlotButton::clicked, this, [this, key] { m_board->clickSlot(key); });
    }
    connect(&m_reset, &QPushButton::clicked, this, [this] { m_board->clickReset(); });
    connect(&m_minusTen, &QCheckBox::clicked, this, [this](bool ticked) {
        m_board->clickMinusTen(ticked);
        applyMinusTenLook(ticked);
    });

    m_board = makeBoard(*m_display, m_time, m_alarm, *this);
    m_board->setPageVisible(!isHidden());
    update();
    m_board->pageStart(session);
    applyMouseOption();
}

std::unique_ptr<vek::Board> BoardPage::makeBoard(vek::BoardDisplay& display, vek::TimeSource& time,
                                                 vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors)
{
    return std::make_unique<vek::RuleBoard>(m_definition.definition, display, time, alarm, errors);
}

void BoardPage::StopLoops()
{
    if (m_board)
        m_board->stopLoops();
}

void BoardPage::OnHookKey(const HookKeyRecord& record)
{
    if (m_board)
        m_board->OnHookKey(record);
}

void BoardPage::SetAlarmKind(std::int32_t kind)
{
    m_board->setAlarmKind(kind);
}
void BoardPage::SetAlarmSwitch(bool on)
{
    m_board->setAlarmSwitch(on);
}

void BoardPage::SetMouseOption(std::int32_t value)
{
    m_board->setMouseOption(value);
    applyMouseOption();
}

void BoardPage::SetClickThroughMark(bool on)
{
    m_clickThroughMark.setVisible(on);
}

void BoardPage::SetSlotKeys(const vek::KeyBindings& bindings, const vek::KeyboardMap* layout)
{
    for (std::size_t key = 1; key < m_slots.size(); ++key) {
        if (SlotButton* button = m_slots[key])
            button->setKeyLine(fromUtf8(vek::slotKeyLine(vek::slotAction(int(key)), bindings, layout)));
    }
}

void BoardPage::applyMouseOption()
{
    // With the option off the controls let every click through to the page, which ignores it; the tab
    // strip above stays usable. No pointer grab is ever taken: it would freeze the player's desktop.
    const bool ignoreMouse = m_board && m_board->mouseOption() == 0;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAttribute(Qt::WA_TransparentForMouseEvents, ignoreMouse);
}

void BoardPage::setVisible(bool visible)
{
    m_display->setShown(visible);
    QWidget::setVisible(visible);
    if (m_board)
        m_board->setPageVisible(visible);
}

void BoardPage::SetSeeThroughBackground(bool seeThrough)
{
    m_seeThrough = seeThrough;
    m_background.setPicture(seeThrough ? vek::loadBitmap(vek::res::kBitmapColourKey) : m_ownPicture);
    update();
}

QRegion BoardPage::controlsRegion() const
{
    QRegion region;
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden())
            region += control->geometry();
    }
    return region;
}

SlotButton* BoardPage::slotButton(int key) const
{
    return key > 0 && std::size_t(key) < m_slots.size() ? m_slots[std::size_t(key)] : nullptr;
}

void BoardPage::showLoopError(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vek Dozov2"), text, QMessageBox::Ok, this);
    box.exec();
}

void BoardPage::reportLoopStartFailure(const std::string& text)
{
    showLoopError(fromUtf8(text));
}

void BoardPage::applyMinusTenLook(bool on)
{
    // A pure green field while the option is on; the dialog's own colours otherwise.
    // A button fills its background with its background role, the button colour, not the window colour.
    QPalette look = palette();
    if (on)
        look.setColor(m_minusTen.backgroundRole(), kPureGreen);
    m_minusTen.setPalette(look);
    m_minusTen.setAutoFillBackground(true);
}

// Every effect here differs from what its control shows: Display::apply dropped the repeats, and
// nothing else writes these controls. (A text withheld while the page was hidden can come back to what
// the control shows; that only writes it again.)
void BoardPage::showEffects(const std::vector<vek::BoardEffects::Effect>& effects)
{
    using Kind = vek::BoardEffects::Kind;
    for (const auto& effect : effects) {
        switch (effect.kind) {
        case Kind::ClockText:
            m_clock.setText(fromUtf8(effect.text));
            break;
        case Kind::SlotText:
            if (SlotButton* button = slotButton(effect.key))
                button->setSlotText(fromUtf8(effect.text));
            break;
        case Kind::SlotIcon:
            if (SlotButton* button = slotButton(effect.key))
                button->setSlotIcon(effect.value);
            break;
        case Kind::SummaryText: {
            QString lines = fromUtf8(effect.text);
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // Straight into the document: the box's own setPlainText also re-applies the character
            // format to the whole text and moves the cursor into view, which this read-only box, all
            // in one format and never scrolled, has no use for at every tick.
            m_summary.document()->setPlainText(lines);
            break;
        }
        case Kind::CaptionText:
            m_caption.setText(fromUtf8(effect.text));
            break;
        case Kind::MinusTenCheck:
            m_minusTen.setChecked(effect.value != 0);
            applyMinusTenLook(effect.value != 0);
            break;
        case Kind::Alarm: // the board plays it; it never reaches the page
            break;
        }
    }
}

void BoardPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_background.paint(painter, *this);
}

void BoardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!children().isEmpty())
        repaint();
}

} // namespace vek
