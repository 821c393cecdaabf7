// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHash>
#include <QStaticText>
#include <QTimer>

class QHeaderView;
class TrafficModel;
class TrafficScrollBar;

// The traffic list's view: a heading row and rows of one height, painted for
// the rows in sight only. It keeps nothing per row (a table view's hidden row
// header keeps a section per row and works through all of them on every
// update), so its cost does not grow with the list.
//
// Every row the model adds brings the newest row into sight, as the bottom
// row; the scroll bar follows to its end by the time the window paints. The
// rows a flood adds are painted at most once per frame of the screen; whatever
// was added is published and scrolled to before the window paints, and
// painted with the next frame.
//
// The message columns share the visible width, in the proportion the user last
// gave them, also while the vertical scroll bar takes its part.
class TrafficView : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 14;

    explicit TrafficView(QWidget *parent = nullptr);
    ~TrafficView() override;

    // Takes a TrafficModel; other models are not shown.
    void setModel(QAbstractItemModel *model) override;
    QHeaderView *horizontalHeader() const { return m_header; }

    // The row at a height in the viewport, or -1 below the last row.
    int rowAt(int y) const;
    // The first row in sight.
    int topRow() const { return m_top; }
    void scrollToNewest();

    QRect visualRect(const QModelIndex &index) const override;
    void reset() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    int rows() const;
    int fullRows() const;
    int newestTop() const;
    void setTop(int top);
    // Milliseconds between two frames of the screen.
    int frameInterval() const;
    void requestFrame();
    void frame();
    void syncScrollBar();
    void shareWidth();
    void timeColumnInserted(const QModelIndex &parent, int first, int last);
    void sectionResizedByUser(int logicalIndex, int oldSize, int newSize);
    int messageWidth() const;
    // A short single-line text, laid out once, in the row font or in italics.
    const QStaticText &laidOut(const QString &text, bool notice);

    TrafficModel *m_model = nullptr;
    QHeaderView *m_header = nullptr;
    TrafficScrollBar *m_scrollBar = nullptr;
    int m_top = 0;
    // The received column's share of the message columns' width.
    double m_receivedShare = 0.5;
    bool m_sharing = false;
    bool m_syncing = false;
    bool m_inGeometries = false;
    bool m_framePending = false;
    // Rows came since the scroll bar last followed.
    bool m_scrollBarBehind = false;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    QObject *m_watchedWindow = nullptr;
    static constexpr qsizetype kLaidOutTexts = 1024;
    QHash<QString, QStaticText> m_laidOut[2];
};
