// SPDX-License-Identifier: MIT
#pragma once

#include <QTableView>

// The traffic list's view. Keeping the newest row in sight costs time in
// proportion to the list's length, so scrolling to the end is asked for with
// every row but done once per event-loop turn, and always before the window
// next paints.
class TrafficView : public QTableView
{
    Q_OBJECT
public:
    explicit TrafficView(QWidget *parent = nullptr);

    // Every row the model adds asks for the scroll to the newest row.
    void setModel(QAbstractItemModel *model) override;
    void scrollToNewest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void flushScroll();

    bool m_scrollPending = false;
    bool m_columnsShared = false;
    QObject *m_watchedWindow = nullptr;
};
