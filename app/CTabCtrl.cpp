#include "app/CTabCtrl.h"

#include <QResizeEvent>

CTabCtrl::CTabCtrl(QWidget* parent) : QWidget(parent), m_bar(this)
{
    setObjectName(QStringLiteral("tab1001"));
    m_bar.setDrawBase(true);
    m_bar.setExpanding(false);
    m_bar.setUsesScrollButtons(false);
    connect(&m_bar, &QTabBar::currentChanged, this, [this] { Q_EMIT selectionChanged(); });
}

int CTabCtrl::InsertItem(int position, const QString& text)
{
    const QSignalBlocker quiet(m_bar); // inserting is not a selection change
    const int index = m_bar.insertTab(position, text);
    m_bar.setGeometry(0, 0, width(), m_bar.sizeHint().height());
    return index;
}

int CTabCtrl::captionHeight() const
{
    return m_bar.sizeHint().height();
}

void CTabCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_bar.setGeometry(0, 0, event->size().width(), captionHeight());
}
