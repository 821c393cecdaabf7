// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficFilter.h"
#include "traffic/TrafficTerm.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QTimer>

#include <chrono>

class QHeaderView;
class QLabel;
class QPushButton;
class TrafficFind;
class TrafficFindBar;
class TrafficModel;
class TrafficScrollBar;

// The traffic list's view: a heading row and rows of one height, painted for
// the rows in sight only. It keeps nothing per row (a table view's hidden row
// header keeps a section per row and works through all of them on every
// update), so its cost does not grow with the list.
//
// While the list follows, every row the model adds brings the newest row into
// sight, as the bottom row; the scroll bar follows to its end by the time the
// window paints. The rows a flood adds are painted at most once per frame of
// the screen; whatever was added is published and scrolled to before the
// window paints, and painted with the next frame.
//
// The list stops following when the user scrolls up, selects a row or moves
// the selection with a key, so that the rows in sight stay where they are
// while rows arrive and while the bound drops old ones; a bar over the list
// then counts the rows that came since and takes the list back to the newest
// row when clicked. End (Ctrl+End) and scrolling to the bottom follow again.
// Nothing of this is done per row: the count is kept per insertion and shown
// a few times a second.
//
// Ctrl+F (Edit > Find) opens a find bar under the rows (TrafficFindBar,
// TrafficFind); F3 and Shift+F3 find the next and previous row while the list
// or the bar has the focus.
//
// The text follows the desktop's font size; Ctrl+Plus, Ctrl+Minus, Ctrl+0 and
// Ctrl with the wheel zoom it, and the rows grow with it.
//
// The message columns share the visible width, in the proportion the user last
// gave them, also while the vertical scroll bar takes its part.
class TrafficView : public QAbstractItemView
{
    Q_OBJECT
public:
    // The least height of a row, at the smallest font.
    static constexpr int kRowHeight = 14;
    static constexpr int kZoomDefault = 100;
    static constexpr int kZoomLeast = 50;
    static constexpr int kZoomMost = 400;
    static constexpr int kZoomStep = 10;
    // The new rows' count is shown at most this often.
    static constexpr std::chrono::milliseconds kNewRowsPeriod{250};

    explicit TrafficView(QWidget *parent = nullptr);
    ~TrafficView() override;

    // Takes a TrafficModel; other models are not shown.
    void setModel(QAbstractItemModel *model) override;
    TrafficModel *trafficModel() const { return m_model; }
    QHeaderView *horizontalHeader() const { return m_header; }

    // The row at a height in the viewport, or -1 below the last row.
    int rowAt(int y) const;
    // The first row in sight, and how many rows fit.
    int topRow() const { return m_top; }
    int rowsInSight() const { return fullRows(); }
    int rowHeight() const { return m_rowHeight; }
    void scrollToNewest();

    // Rows came or changed that the next frame paints.
    bool isFramePending() const { return m_framePending || m_scrollBarBehind; }

    // Whether the list follows the newest row, and the rows that came since it stopped.
    bool isFollowing() const { return m_following; }
    qint64 newRows() const { return m_newRows; }
    // Back to the newest row, following again (End, the new rows' bar).
    void follow();

    // Edit > Find: opens the find bar (or puts the focus back into it).
    void showFindBar();
    TrafficFindBar *findBar() const { return m_findBar; }
    // F3, Shift+F3.
    void findNext();
    void findPrevious();
    // The term as the find bar holds it, read in the list's mode.
    TrafficTerm findTerm() const;

    // The bars shown over and under the rows, for a screen reader.
    QList<QWidget *> accessibleBars() const;

    // The text's size in percent of the desktop's (100); kept by the owner.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);

    QRect visualRect(const QModelIndex &index) const override;
    void reset() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    // The user zoomed the text (Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+wheel).
    void zoomChanged(int percent);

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
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    void stopFollowing();
    void showNewRows();
    void placeBars();
    void followTooltip();
    void applyFont();
    void zoomTo(int percent);
    void sizeTimeColumn();
    static QString filterText(const TrafficFilter &filter, const TrafficTerm &term);
    void findTermChanged();
    void find(bool forward, bool fromCurrent);
    void found(int row, bool wrapped);
    void findBarClosed();
    void onlyMatchingToggled(bool only);
    void showFilter();
    void modelAboutToBeReset();
    void modelWasReset();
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
    int m_rowHeight = kRowHeight;
    int m_zoom = kZoomDefault;
    bool m_applyingFont = false;

    bool m_following = true;
    qint64 m_newRows = 0;
    QPushButton *m_newRowsBar = nullptr;
    QTimer m_newRowsShown;
    // A tooltip of a row is up: it follows the row under the pointer.
    bool m_tooltipShown = false;

    TrafficFindBar *m_findBar = nullptr;
    TrafficFind *m_find = nullptr;
    // The way the running search goes, to word its outcome.
    bool m_findForward = true;
    QLabel *m_filterLine = nullptr;
    // The selected row's serial across a change of filter.
    qint64 m_keptSerial = -1;
    bool m_keptFollowing = true;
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
