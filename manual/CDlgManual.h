#pragma once

#include "widgets/StretchedPicture.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The picture manual: five pictures shown one at a time, stepped through with "다음 설명". The dialog
// keeps its picture and counter between openings.
class CDlgManual : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgManual(QWidget* parent = nullptr);

    void OnNextDescription();

    int currentPicture() const { return m_pictureId; }
    int pictureCounter() const { return m_counter; }

    // The picture the counter names: 0 to 4 give 184, 185, 186, 188, 187.
    static int PictureForCounter(int counter);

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
