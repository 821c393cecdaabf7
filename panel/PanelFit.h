// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QAbstractItemView;
class QScrollArea;
class QWidget;

// How short the panel may be before its window scrolls it. As the window
// gets shorter the traffic list gives up its rows first, down to three; the
// controls anchored to the bottom (the version label) never come over the
// controls above them. Below that height the panel keeps it and the window
// scrolls. Worked out again when the list's font changes.
class PanelFit : public QObject
{
    Q_OBJECT
public:
    static constexpr int kListRows = 3;

    // Sets `panel`'s minimum height, and places the controls anchored to its
    // bottom as its height changes; `list` is its traffic list.
    PanelFit(QWidget *panel, QAbstractItemView *list);
    // The scroll area that holds the panel as the window's central widget.
    static QScrollArea *scroller(QWidget *panel, QWidget *parent);

    // The least height of the panel with a list of `listHeight` pixels at least.
    static int minimumHeight(int listHeight);
    // The least height of the list that shows kListRows rows.
    static int listMinimumHeight(const QAbstractItemView *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QWidget *m_panel;
    QAbstractItemView *m_list;
};
