#include "manual/CDlgManual.h"

#include "core/ResourceIds.h"
#include "core/Version.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QPainter>

namespace {

constexpr int kPointSize = 8;
const QColor kLabelColour(225, 255, 255);

void placeLabel(QLabel& label, const vek::DialogUnits& units, QRect place)
{
    label.setGeometry(units.rect(place.x(), place.y(), place.width(), place.height()));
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
    setFont(vek::dialogFont(kPointSize));
    const vek::DialogUnits units(font());
    setFixedSize(units.x(465), units.y(415));

    m_close.setObjectName(QStringLiteral("IDCANCEL"));
    m_close.setGeometry(units.rect(312, 396, 70, 14));
    m_next.setObjectName(QStringLiteral("IDC_BUTTON_NEXT"));
    m_next.setGeometry(units.rect(390, 396, 72, 14));
    placeLabel(m_version, units, QRect(414, 6, 36, 8));
    placeLabel(m_maker, units, QRect(366, 18, 84, 8));
    placeLabel(m_feedback, units, QRect(348, 30, 102, 8));

    connect(&m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_next, &QPushButton::clicked, this, &CDlgManual::OnNextDescription);

    loadPicture(vek::res::kBitmapManualKeys);
    m_counter = 1;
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
