#pragma once

#include "widgets/StretchedPicture.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The picture manual: five pictures shown one at a time, stepped through with "다음 설명" (or →) and back
// with ←. The dialog keeps its picture and counter between openings.
//
// It opens centred over the overlay and inside the available area of the overlay's screen: where its
// template size does not fit there, the whole dialog (font, buttons, labels and picture) is scaled down
// to fit, the picture drawn at the screen's own resolution.
class CDlgManual : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgManual(QWidget* parent = nullptr);

    void OnNextDescription();
    // One picture back along the same cycle: from the first picture to the last. The counter then names
    // the picture after the one shown, so that "다음 설명" goes on from there.
    void OnPreviousDescription();

    int currentPicture() const { return m_pictureId; }
    int pictureCounter() const { return m_counter; }

    // The picture the counter names: 0 to 4 give 184, 185, 186, 188, 187.
    static int PictureForCounter(int counter);

    // Sizes and places the dialog for the screen it opens on; opening does it by itself.
    void fitToScreen();

    // Where the dialog goes: its size at the given scale of its template, centred on `centre`, moved just
    // enough to lie inside `available`. The scale is 1 where the template fits with a margin, else the
    // largest that fits.
    static double scaleToFit(const QSize& natural, const QRect& available);
    static QRect placeInside(const QSize& size, const QPoint& centre, const QRect& available);

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPicture(int pictureId);

    vek::StretchedPicture m_picture;
    int m_pictureId = 0;
    int m_counter = 0;
    QPushButton m_close;
    QLabel m_version;
    QLabel m_maker;
    QLabel m_feedback;
    QPushButton m_next;
};
