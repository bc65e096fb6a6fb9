#include "boards/BoardPage.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <map>
#include <mutex>

#include "app/DialogUnits.h"
#include "app/Resources.h"
#include "resources/ResourceIds.h"
#include "settings/AlarmSound.h"

namespace {

constexpr int kPointSize = 8;
const QColor kPureGreen(0, 255, 0);
const QString kPlaceholderCaption = QStringLiteral("다음에 나올 몬스터");
// The see-through picture is all this colour; the page leaves its pixels transparent.
const QColor kSeeThroughKey(255, 0, 255);

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// The engine's display operations, handed to the UI thread. Every call is queued, also those made on
// the UI thread, so the widgets see them in the order the board made them; none waits. A call that
// would show what its control already shows is dropped before it is queued: the loops rewrite their
// texts several times a second, and an unchanged one need not wake the UI thread.
class BoardPage::Display final : public vek::BoardDisplay
{
public:
    explicit Display(BoardPage* page) : m_page(page) {}

    void setClockText(const std::string& text) override
    {
        if (changed(Target::Clock, 0, text))
            post([page = m_page, text = fromUtf8(text)] { page->showClock(text); });
    }
    void setSlotText(int key, const std::string& text) override
    {
        if (changed(Target::SlotText, key, text))
            post([page = m_page, key, text = fromUtf8(text)] { page->showSlotText(key, text); });
    }
    void setSlotIcon(int key, int iconId) override
    {
        if (changed(Target::SlotIcon, key, std::to_string(iconId)))
            post([page = m_page, key, iconId] { page->showSlotIcon(key, iconId); });
    }
    void setSummaryText(const std::string& text) override
    {
        if (changed(Target::Summary, 0, text))
            post([page = m_page, text = fromUtf8(text)] { page->showSummary(text); });
    }
    void setCaptionText(const std::string& text) override
    {
        if (changed(Target::Caption, 0, text))
            post([page = m_page, text = fromUtf8(text)] { page->showCaption(text); });
    }
    void setMinusTenCheck(bool ticked) override
    {
        post([page = m_page, ticked] { page->showMinusTenCheck(ticked); });
    }

private:
    enum class Target { Clock, SlotText, SlotIcon, Summary, Caption };

    // True when the value differs from the one last queued for that control, which it then becomes.
    bool changed(Target target, int key, const std::string& value)
    {
        const std::lock_guard lock(m_mutex);
        const auto [last, first] = m_last.try_emplace({target, key}, value);
        if (first)
            return true;
        if (last->second == value)
            return false;
        last->second = value;
        return true;
    }

    template <typename Call>
    void post(Call&& call)
    {
        QMetaObject::invokeMethod(m_page, std::forward<Call>(call), Qt::QueuedConnection);
    }

    BoardPage* m_page;
    std::mutex m_mutex;
    std::map<std::pair<Target, int>, std::string> m_last;
};

class BoardPage::Alarm final : public vek::AlarmSink
{
public:
    void playAlarm(std::int32_t alarmKind) override { PlayAlarmSound(alarmKind); }
};

BoardPage::BoardPage(int backgroundId)
    : m_display(std::make_unique<Display>(this)),
      m_alarm(std::make_unique<Alarm>()),
      m_backgroundId(backgroundId),
      m_clock(QStringLiteral("현재 시간"), this),
      m_summary(this),
      m_reset(QStringLiteral("리셋"), this),
      m_minusTen(QStringLiteral("- 10 초"), this),
      m_caption(kPlaceholderCaption, this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_background.setColourKey(kSeeThroughKey);
    m_background.setPicture(vek::loadBitmap(backgroundId));
    m_clock.setObjectName(QStringLiteral("ctl1027"));
    m_reset.setObjectName(QStringLiteral("ctl1032"));
    m_minusTen.setObjectName(QStringLiteral("ctl1040"));
    m_caption.setObjectName(QStringLiteral("ctl1029"));
}

BoardPage::~BoardPage() { StopLoops(); }

void BoardPage::Create(QWidget* parent, const vek::BoardSession* session)
{
    setParent(parent);
    setFont(vek::dialogFont(kPointSize));
    const vek::DialogUnits units(font());
    const Template& page = pageTemplate();

    m_clock.setGeometry(units.rect(6, 3, 114, 12));
    m_clock.setAlignment(Qt::AlignCenter);
    m_clock.setFrameShape(QFrame::Box);
    m_clock.setAutoFillBackground(true);

    m_summary.setObjectName(QStringLiteral("ctl%1").arg(page.summaryId));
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

    // Only the field-boss page's template has the hidden caption; the other page does without it.
    m_caption.hide();
    if (page.hasHiddenCaption) {
        m_caption.setGeometry(units.rect(78, 198, 114, 18));
        m_caption.setAlignment(Qt::AlignCenter);
        m_caption.setEnabled(false);
    } else {
        m_caption.setParent(nullptr);
    }

    m_slots.assign(page.slotPlaces.size() + 1, nullptr);
    for (const SlotPlace& place : page.slotPlaces) {
        auto* button = new SlotButton(this);
        button->setObjectName(QStringLiteral("ctl%1").arg(place.controlId));
        button->setGeometry(units.rect(place.units.x(), place.units.y(), place.units.width(), place.units.height()));
        m_slots[std::size_t(place.key)] = button;
        connect(button, &SlotButton::clicked, this, [this, key = place.key] { m_board->clickSlot(key); });
    }
    connect(&m_reset, &QPushButton::clicked, this, [this] { m_board->clickReset(); });
    connect(&m_minusTen, &QCheckBox::clicked, this, [this](bool ticked) {
        m_board->clickMinusTen(ticked);
        applyMinusTenLook(ticked);
    });

    m_board = makeBoard(*m_display, m_time, *m_alarm, *this);
    m_board->setPageVisible(!isHidden());
    update();
    m_board->pageStart(session);
    applyMouseOption();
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

void BoardPage::SetAlarmKind(std::int32_t kind) { m_board->setAlarmKind(kind); }
void BoardPage::SetAlarmSwitch(bool on) { m_board->setAlarmSwitch(on); }

void BoardPage::SetMouseOption(std::int32_t value)
{
    m_board->setMouseOption(value);
    applyMouseOption();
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
    QWidget::setVisible(visible);
    if (m_board)
        m_board->setPageVisible(visible);
}

void BoardPage::SetBackgroundPicture(int bitmapId)
{
    m_backgroundId = bitmapId;
    m_background.setPicture(vek::loadBitmap(bitmapId));
}

bool BoardPage::backgroundIsColourKey() const { return m_backgroundId == vek::res::kBitmapColourKey; }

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

void BoardPage::reportLoopStartFailure(const std::string& text) { showLoopError(fromUtf8(text)); }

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

void BoardPage::showClock(const QString& text)
{
    if (m_clock.text() != text)
        m_clock.setText(text);
}

void BoardPage::showSlotText(int key, const QString& text)
{
    if (SlotButton* button = slotButton(key))
        button->setSlotText(text);
}

void BoardPage::showSlotIcon(int key, int iconId)
{
    if (SlotButton* button = slotButton(key))
        button->setSlotIcon(iconId);
}

void BoardPage::showSummary(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_summary.toPlainText() != lines)
        m_summary.setPlainText(lines);
}

void BoardPage::showCaption(const QString& text) { m_caption.setText(text); }

void BoardPage::showMinusTenCheck(bool ticked)
{
    m_minusTen.setChecked(ticked);
    applyMinusTenLook(ticked);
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
