#pragma once

#include <QTabBar>
#include <QWidget>

// The main window's tab control: a row of tab captions on top, and the pages as child windows placed
// right below it by their owner.
class CTabCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CTabCtrl(QWidget* parent = nullptr);

    QTabBar* tabBar() { return &m_bar; }
    int InsertItem(int position, const QString& text);
    int GetCurSel() const { return m_bar.currentIndex(); }
    void SetCurSel(int position) { m_bar.setCurrentIndex(position); }
    // Height of the row of tab captions: pages start this far below the control's top.
    int captionHeight() const;

Q_SIGNALS:
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar m_bar;
};
