#include "manual/CDlgManual.h"

#include "core/ResourceIds.h"
#include "core/Version.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPointSize = 8;
// The template, in dialog units.
constexpr int kTemplateWidth = 465;
constexpr int kTemplateHeight = 415;
// Room kept free around the dialog on a screen it has to shrink for, in pixels.
constexpr int kScreenMargin = 8;
const QColor kLabelColour(225, 255, 255);

void colourOnPicture(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, kLabelColour);
    label.setPalette(palette);
    label.setAutoFillBackground(false); // the text lies directly on the picture
}

} // namespace

CDlgManual::CDlgManual(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_close(QStringLiteral("닫기"), this),
      m_version(QStringLiteral("Ver " VEK_VERSION), this), m_maker(QStringLiteral("제작자 : Morvane"), this),
      m_feedback(QStringLiteral("피드백 주신분 : Tessaly"), this), m_next(QStringLiteral("다음 설명"), this)
{
    setObjectName(QStringLiteral("CDlgManual"));
    setWindowTitle(QStringLiteral("사용법"));
    m_close.setObjectName(QStringLiteral("IDCANCEL"));
    m_next.setObjectName(QStringLiteral("IDC_BUTTON_NEXT"));
    for (QLabel* label : {&m_version, &m_maker, &m_feedback})
        colourOnPicture(*label);
    fitToScreen();

    connect(&m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_next, &QPushButton::clicked, this, &CDlgManual::OnNextDescription);
    // The arrows turn the pages whichever control has the focus (a focused button would otherwise take
    // them to move the focus); Escape closes, as in every dialog.
    auto* forward = new QShortcut(QKeySequence(Qt::Key_Right), this);
    connect(forward, &QShortcut::activated, this, &CDlgManual::OnNextDescription);
    auto* back = new QShortcut(QKeySequence(Qt::Key_Left), this);
    connect(back, &QShortcut::activated, this, &CDlgManual::OnPreviousDescription);

    loadPicture(vek::res::kBitmapManualKeys);
    m_counter = 1;
}

double CDlgManual::scaleToFit(const QSize& natural, const QRect& available)
{
    if (natural.isEmpty() || available.isEmpty())
        return 1.0;
    const QRect room = available.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    if (natural.width() <= available.width() && natural.height() <= available.height())
        return 1.0;
    return std::min({1.0, double(std::max(1, room.width())) / natural.width(),
                     double(std::max(1, room.height())) / natural.height()});
}

QRect CDlgManual::placeInside(const QSize& size, const QPoint& centre, const QRect& available)
{
    QRect place(QPoint(0, 0), size);
    place.moveCenter(centre);
    // Inside the available area; a dialog larger than it keeps its top left corner on the screen.
    place.moveLeft(std::max(available.left(), std::min(place.left(), available.right() + 1 - size.width())));
    place.moveTop(std::max(available.top(), std::min(place.top(), available.bottom() + 1 - size.height())));
    return place;
}

void CDlgManual::fitToScreen()
{
    const QWidget* overlay = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = overlay != nullptr ? overlay->screen() : this->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();

    const QFont full = vek::dialogFont(kPointSize);
    const vek::DialogUnits units(full);
    const QSize natural(units.x(kTemplateWidth), units.y(kTemplateHeight));
    const double scale = scaleToFit(natural, available);
    // Everything shrinks alike: the places in dialog units, and the font the texts are drawn in.
    QFont font = full;
    font.setPointSizeF(full.pointSizeF() * scale);
    setFont(font);
    const auto place = [&](int x, int y, int width, int height) {
        const QRect r = units.rect(x, y, width, height);
        return QRect(int(std::lround(r.x() * scale)), int(std::lround(r.y() * scale)),
                     int(std::lround(r.width() * scale)), int(std::lround(r.height() * scale)));
    };
    const QSize size(int(std::lround(natural.width() * scale)), int(std::lround(natural.height() * scale)));
    setFixedSize(size);
    m_close.setGeometry(place(312, 396, 70, 14));
    m_next.setGeometry(place(390, 396, 72, 14));
    m_version.setGeometry(place(414, 6, 36, 8));
    m_maker.setGeometry(place(366, 18, 84, 8));
    m_feedback.setGeometry(place(348, 30, 102, 8));

    if (available.isEmpty())
        return;
    const QPoint centre = overlay != nullptr ? overlay->frameGeometry().center() : available.center();
    // An explicit place: the window is made there and the window manager is told so, which keeps the
    // place Qt knows (and reports on the accessibility bus) the one it is drawn at.
    move(placeInside(size, centre, available).topLeft());
}

void CDlgManual::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitToScreen();
    QDialog::setVisible(visible);
}

int CDlgManual::PictureForCounter(int counter)
{
    using namespace vek::res;
    static constexpr int kOrder[] = {kBitmapManualKeys, kBitmapManualIcons, kBitmapManualOptions,
                                     kBitmapManualNotes, kBitmapManualMaker};
    return kOrder[((counter % 5) + 5) % 5];
}

void CDlgManual::OnNextDescription()
{
    loadPicture(PictureForCounter(m_counter));
    update();
    m_counter = m_counter >= 4 ? 0 : m_counter + 1;
}

void CDlgManual::OnPreviousDescription()
{
    // The counter names the picture after the one shown: the one shown is one before it, the one to show
    // two before it.
    const int shown = (m_counter + 4) % 5;
    const int previous = (shown + 4) % 5;
    loadPicture(PictureForCounter(previous));
    update();
    m_counter = (previous + 1) % 5;
}

void CDlgManual::loadPicture(int pictureId)
{
    m_pictureId = pictureId;
    m_picture.setPicture(vek::loadBitmap(pictureId));
}

void CDlgManual::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_picture.paint(painter, *this);
}
