// SPDX-License-Identifier: MIT
#include "traffic/TrafficView.h"

#include "traffic/TrafficAccessible.h"
#include "traffic/TrafficFind.h"
#include "traffic/TrafficFindBar.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficScrollBar.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// Pixel positions of far rows are clamped: a list of 50 million rows of 14
// pixels reaches past an int.
int clampedPixels(qint64 pixels)
{
    // Example: 10,000,000 rows of 14 pixels are 140,000,000 pixels, and the clamp makes them
    // 16,777,216, still far outside any viewport.
    return int(std::clamp<qint64>(pixels, -(1 << 24), 1 << 24));
}

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // The C0 controls, DEL and the C1 range, and the Unicode line and paragraph separators
        // count. Any of them sends a cell past the cached static text to drawText, which shows it
        // on one line.
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

// Counts as the user reads them: "1,234".
QString counted(qint64 count)
{
    // A fixed locale rather than the system's, so the separator is a comma on every desktop.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

} // namespace

TrafficView::TrafficView(QWidget *parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)),
      m_scrollBar(new TrafficScrollBar(this))
{
    // One row is selected at a time and nothing is edited or dragged: the view only reads the
    // model.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // The received and sent columns share the width (shareWidth), so no horizontal scroll bar is
    // needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // TrafficScrollBar takes the standard bar's place; syncScrollBar feeds it through follow().
    setVerticalScrollBar(m_scrollBar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideRight);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFrameShape(QFrame::StyledPanel);

    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setSortIndicatorShown(false);
    m_header->setHighlightSections(false);
    m_header->setSectionsMovable(false);
    m_header->setSectionsClickable(false);
    // A resize made by the user sets the received column's share. A change in the header's
    // geometry lays out the whole view again.
    connect(m_header, &QHeaderView::sectionResized, this, &TrafficView::sectionResizedByUser);
    connect(m_header, &QHeaderView::geometriesChanged, this, &TrafficView::updateGeometries);

    // The one-shot precise timer runs frame() at most once per frame interval, counted from
    // m_sinceFrame.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TrafficView::frame);
    m_sinceFrame.start();

    m_newRowsBar = new QPushButton(this);
    m_newRowsBar->setObjectName(QStringLiteral("trafficNewRows"));
    m_newRowsBar->setToolTip(QStringLiteral("Back to the newest row, following the list again (End)"));
    m_newRowsBar->setFocusPolicy(Qt::NoFocus);
    m_newRowsBar->setCursor(Qt::PointingHandCursor);
    m_newRowsBar->hide();
    connect(m_newRowsBar, &QPushButton::clicked, this, &TrafficView::follow);
    // The new rows' bar is refreshed at most once per kNewRowsPeriod, not at every insertion.
    m_newRowsShown.setSingleShot(true);
    m_newRowsShown.setInterval(kNewRowsPeriod);
    connect(&m_newRowsShown, &QTimer::timeout, this, &TrafficView::showNewRows);

    m_findBar = new TrafficFindBar(this);
    m_findBar->hide();
    connect(m_findBar, &TrafficFindBar::termChanged, this, &TrafficView::findTermChanged);
    connect(m_findBar, &TrafficFindBar::nextWanted, this, &TrafficView::findNext);
    connect(m_findBar, &TrafficFindBar::previousWanted, this, &TrafficView::findPrevious);
    connect(m_findBar, &TrafficFindBar::closed, this, &TrafficView::findBarClosed);
    connect(m_findBar, &TrafficFindBar::onlyMatchingToggled, this, &TrafficView::onlyMatchingToggled);

    m_filterLine = new QLabel(this);
    m_filterLine->setObjectName(QStringLiteral("trafficFilterLine"));
    m_filterLine->setTextFormat(Qt::PlainText);
    m_filterLine->setContentsMargins(4, 0, 4, 0);
    m_filterLine->setAutoFillBackground(true);
    m_filterLine->setBackgroundRole(QPalette::AlternateBase);
    m_filterLine->setForegroundRole(QPalette::Text);
    m_filterLine->hide();

    TrafficAccessible::install();
    // The desktop's font changes: the list follows it.
    connect(qGuiApp, &QGuiApplication::fontChanged, this, &TrafficView::applyFont);
    // Called once here so that the first font, row height and time column width come from the
    // desktop's font.
    applyFont();
}

TrafficView::~TrafficView() = default;

void TrafficView::setModel(QAbstractItemModel *model)
{
    // The old model's connections and its finder are dropped before the new model is taken, so
    // neither speaks to the view afterwards.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    delete m_find;
    m_find = nullptr;
    // A model that is not a TrafficModel gives a null m_model, and the view then shows no rows.
    m_model = qobject_cast<TrafficModel *>(model);
    QAbstractItemView::setModel(m_model);
    // The item view tells a screen reader of every insertion, which a stream
    // makes a thousand times a second: the newest rows are told when the user
    // asks (TrafficAccessible).
    if (m_model)
        disconnect(m_model, SIGNAL(rowsInserted(QModelIndex, int, int)), this,
                   SLOT(_q_rowsInserted(QModelIndex, int, int)));
    m_header->setModel(m_model);
    // The top goes back to the first row; updateGeometries at the end brings the scroll bar up to
    // date.
    m_top = 0;
    if (m_model) {
        // A model that goes first leaves the view empty, not holding it.
        connect(m_model, &QObject::destroyed, this, [this] {
            m_model = nullptr;
            delete m_find;
            m_find = nullptr;
        });
        connect(m_model, &QAbstractItemModel::columnsInserted, this, &TrafficView::timeColumnInserted);
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TrafficView::modelAboutToBeReset);
        connect(m_model, &QAbstractItemModel::modelReset, this, &TrafficView::modelWasReset);
        connect(m_model, &TrafficModel::filterChanged, this, &TrafficView::showFilter);
        connect(m_model, &TrafficModel::filterProgress, this, &TrafficView::showFilter);
        connect(m_model, &TrafficModel::hexModeChanged, this, &TrafficView::findTermChanged);
        // The finder is made per model with the view as its parent. The destroyed handler above
        // deletes it with its model.
        m_find = new TrafficFind(*m_model, this);
        connect(m_find, &TrafficFind::found, this, &TrafficView::found);
        connect(m_find, &TrafficFind::notFound, this, [this] { m_findBar->setStatus(QStringLiteral("not found")); });
        connect(m_find, &TrafficFind::progressed, this,
                [this](int percent) { m_findBar->setStatus(QStringLiteral("searching\u2026 %1 %").arg(percent)); });
    }
    updateGeometries();
}

int TrafficView::rows() const
{
    return m_model ? m_model->rowCount() : 0;
}

int TrafficView::fullRows() const
{
    // At least one row, even when the viewport is shorter than a row, so paging moves by at least
    // one.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int TrafficView::newestTop() const
{
    // The top row that puts the newest row at the bottom of the viewport. Example: 100 rows with
    // 20 in sight gives 80; 10 rows gives 0.
    return std::max(0, rows() - fullRows());
}

void TrafficView::setTop(int top)
{
    // Every change of the top is clamped here, so no empty space is shown below the newest row.
    m_top = std::clamp(top, 0, newestTop());
}

int TrafficView::rowAt(int y) const
{
    if (y < 0)
        return -1;
    // Rows have one fixed height, so the row under y is the top plus whole rows down. A y past the
    // last row gives -1.
    const int row = m_top + y / m_rowHeight;
    return row < rows() ? row : -1;
}

void TrafficView::scrollToNewest()
{
    // The scroll bar follows when the window paints: setting its range posts
    // an event and repaints it, which a stream would do a thousand times a
    // second.
    setTop(newestTop());
    // Only the top moves now. The scroll bar's range is set once, in frame() or at the window's
    // next update request.
    m_scrollBarBehind = true;
    requestFrame();
}

int TrafficView::frameInterval() const
{
    const qreal hz = screen() ? screen()->refreshRate() : 60;
    // A 60 Hz screen gives 17 ms. The result stays within 4 to 50 ms, so 144 Hz gives 7 ms, and a
    // screen reporting 0 Hz, raised to 1 by max, gives 50.
    return int(std::clamp<qint64>(qRound64(1000 / std::max<qreal>(hz, 1)), 4, 50));
}

void TrafficView::requestFrame()
{
    // Requests within one interval fold into one frame: the flag is set, and a running timer
    // already covers it.
    m_framePending = true;
    if (m_frameTimer.isActive())
        return;
    // A frame is due at once if an interval has passed since the last one; otherwise the timer
    // waits for the rest. Example: a 17 ms interval and 5 ms elapsed start the timer for 12 ms.
    const qint64 wait = frameInterval() - m_sinceFrame.elapsed();
    if (wait <= 0)
        frame();
    else
        m_frameTimer.start(int(wait));
}

void TrafficView::frame()
{
    // The timer is stopped first, because eventFilter may run frame() before the timer fires.
    m_frameTimer.stop();
    m_framePending = false;
    m_sinceFrame.restart();
    // The scroll bar is synced only when something left it behind, which saves a range change
    // every frame.
    if (m_scrollBarBehind)
        syncScrollBar();
    viewport()->update();
    // A visible tooltip is re-aimed each frame, since streaming rows move under the pointer.
    if (m_tooltipShown)
        followTooltip();
}

bool TrafficView::viewportEvent(QEvent *event)
{
    // The base class shows the tooltip. Whether one is visible afterwards is remembered, so that
    // frame() keeps it current.
    if (event->type() == QEvent::ToolTip) {
        const bool handled = QAbstractItemView::viewportEvent(event);
        m_tooltipShown = QToolTip::isVisible();
        return handled;
    }
    // The pointer left, so frame() stops re-aiming the tooltip.
    if (event->type() == QEvent::Leave)
        m_tooltipShown = false;
    return QAbstractItemView::viewportEvent(event);
}

void TrafficView::followTooltip()
{
    // Rows move under a resting pointer while the list follows: the tooltip
    // says what the row under the pointer is now, once a frame.
    if (!QToolTip::isVisible()) {
        m_tooltipShown = false;
        return;
    }
    // The pointer is read from the cursor rather than from an event, because no mouse event comes
    // while the rows move under a resting pointer.
    const QPoint global = QCursor::pos();
    const QPoint at = viewport()->mapFromGlobal(global);
    // Only points inside the viewport are given to indexAt, which checks just the row count and
    // the header.
    const QModelIndex index = viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
    if (!index.isValid()) {
        QToolTip::hideText();
        m_tooltipShown = false;
        return;
    }
    // The text is asked from the model again, so that it names the row now under the pointer, with
    // the cell's rectangle as its area.
    QToolTip::showText(global, m_model->data(index, Qt::ToolTipRole).toString(), viewport(), visualRect(index));
}

void TrafficView::syncScrollBar()
{
    // The top is clamped again first, because rows may have gone since it was set.
    setTop(m_top);
    m_scrollBarBehind = false;
    // m_syncing makes scrollContentsBy ignore the value changes this call causes, so a sync does
    // not stop or restart following.
    m_syncing = true;
    m_scrollBar->follow(newestTop(), fullRows(), m_top);
    m_syncing = false;
}

void TrafficView::scrollContentsBy(int, int)
{
    // Scrolling to the newest row repaints with the next frame; the user's
    // scrolling at once. Scrolling up stops following, scrolling to the
    // bottom follows again.
    if (m_syncing)
        return;
    // Example: a bar dragged to its maximum follows again; any other value stops following.
    setTop(verticalScrollBar()->value());
    if (verticalScrollBar()->value() >= verticalScrollBar()->maximum())
        follow();
    else
        stopFollowing();
    viewport()->update();
}

void TrafficView::stopFollowing()
{
    m_following = false;
}

void TrafficView::follow()
{
    // Leaving follow mode is tracked, so that a repeat while already at the newest row does no
    // work.
    const bool wasFollowing = m_following;
    m_following = true;
    m_newRows = 0;
    m_newRowsShown.stop();
    m_newRowsBar->hide();
    // When the view already follows at the newest row, nothing is scrolled or repainted, so
    // pressing End repeatedly costs nothing.
    if (!wasFollowing || m_top != newestTop()) {
        setTop(newestTop());
        syncScrollBar();
        viewport()->update();
    }
}

void TrafficView::showNewRows()
{
    // The timer can fire after the user followed again or after a reset; the bar then just stays
    // hidden.
    if (m_following || m_newRows == 0) {
        m_newRowsBar->hide();
        return;
    }
    // The count is shown with thousands separators, for example "1,234 new rows".
    m_newRowsBar->setText(m_newRows == 1 ? QStringLiteral("1 new row")
                                         : QStringLiteral("%1 new rows").arg(counted(m_newRows)));
    m_newRowsBar->adjustSize();
    // The bar's size depends on its text, so it is placed again after adjustSize.
    placeBars();
    m_newRowsBar->show();
    m_newRowsBar->raise();
}

QList<QWidget *> TrafficView::accessibleBars() const
{
    QList<QWidget *> bars;
    // Only the bars in sight are listed, in this order: the new rows' bar, the filter line, the
    // find bar.
    for (QWidget *bar : {static_cast<QWidget *>(m_newRowsBar), static_cast<QWidget *>(m_filterLine),
                         static_cast<QWidget *>(m_findBar)}) {
        if (bar->isVisible())
            bars << bar;
    }
    return bars;
}

void TrafficView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class runs first, so the selection model already holds the new current index.
    QAbstractItemView::currentChanged(current, previous);
    // The row the user (or Find) moves to is what a screen reader says.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        // This is told only while a reader is active and the view has focus. A negative child
        // index means the cell has no accessible child to name.
        if (auto *table = static_cast<TrafficAccessible *>(QAccessible::queryAccessibleInterface(this))) {
            const int child = table->childIndex(current.row(), current.column());
            if (child >= 0) {
                QAccessibleEvent event(this, QAccessible::Focus);
                event.setChild(child);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

void TrafficView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Any non-empty selection stops following, whether from a click, a key or Find.
    QAbstractItemView::selectionChanged(selected, deselected);
    // A row the user picks stays where it is.
    if (!selected.isEmpty())
        stopFollowing();
}

// Overridden on purpose with no body, so that the base class's work at every scroll is skipped.
void TrafficView::verticalScrollbarValueChanged(int)
{
    // Nothing to fetch, and the hover check the base class makes here asks
    // the window system for the pointer at every scroll.
}

void TrafficView::rowsInserted(const QModelIndex &, int start, int end)
{
    // The range is inclusive: start 5 and end 7 are 3 rows.
    const int count = end - start + 1;
    // The insertion is not at the end. When not following and the insertion is at or above the
    // top, the top moves down by the count, so the same rows stay in sight.
    if (end < rows() - 1) {
        // Above the newest rows (the notice of dropped rows): the rows in sight stay.
        if (!m_following && start <= m_top)
            m_top += count;
        m_scrollBarBehind = true;
        requestFrame();
        return;
    }
    // A following view just moves to the newest row; the new rows' bar is only for a view that was
    // scrolled away.
    if (m_following) {
        scrollToNewest();
        return;
    }
    // Once per insertion, not per row: the count, and the bar a few times a second.
    m_newRows += count;
    // The first insertion after a quiet period shows the bar at once. Later ones only add to the
    // count until the timer shows it again.
    if (!m_newRowsShown.isActive()) {
        showNewRows();
        m_newRowsShown.start();
    }
    m_scrollBarBehind = true;
    requestFrame();
}

void TrafficView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // A selected row that goes takes the selection with it, rather than
    // handing it to the row after it.
    const QModelIndex current = currentIndex();
    // The selection is cleared only when the current row is among those removed.
    if (current.isValid() && current.row() >= start && current.row() <= end)
        selectionModel()->clear();
    // The rows in sight stay where they are; when the top row itself goes,
    // the oldest kept row takes its place.
    if (m_top > end)
        m_top -= end - start + 1;
    else if (m_top >= start)
        m_top = start;
    // The top has already moved. Example: top 100 with rows 0 to 9 removed becomes 90; top 5 with
    // the same rows removed becomes 0. The base class then updates its own state.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows go after this returns: the scroll bar follows at the next insertion or frame.
    m_scrollBarBehind = true;
    requestFrame();
}

void TrafficView::dataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &)
{
    // A changed cell needs only a repaint, folded into the next frame.
    requestFrame();
}

void TrafficView::reset()
{
    // After a reset the view starts at the first row with no new rows counted; what it shows next
    // is chosen by modelWasReset.
    QAbstractItemView::reset();
    m_top = 0;
    m_newRows = 0;
    m_newRowsBar->hide();
    syncScrollBar();
    requestFrame();
}

// The current row is remembered by serial, since row numbers change with a new filter.
void TrafficView::modelAboutToBeReset()
{
    // A new filter keeps the selected row in sight if it shows it; a list
    // that followed goes on following.
    m_keptSerial = currentIndex().isValid() ? m_model->serialOfRow(currentIndex().row()) : -1;
    m_keptFollowing = m_following;
}

void TrafficView::modelWasReset()
{
    // A serial the new filter hides gives -1, and the view then follows or goes to the bottom as
    // before.
    const int row = m_keptSerial >= 0 ? m_model->rowOfSerial(m_keptSerial) : -1;
    m_keptSerial = -1;
    if (row >= 0) {
        setCurrentIndex(m_model->index(row, 0));
        // The kept row becomes current again and is centred.
        scrollTo(m_model->index(row, 0), PositionAtCenter);
        return;
    }
    if (m_keptFollowing)
        follow();
    else
        scrollTo(m_model->index(std::max(0, rows() - 1), 0), PositionAtBottom);
}

void TrafficView::showEvent(QShowEvent *event)
{
    // The base class runs first, then the update requests of the window now holding the view are
    // watched.
    QAbstractItemView::showEvent(event);
    // The window paints on its update request: rows added meanwhile are
    // published and scrolled to just before, so the newest row is always in
    // the painted frame.
    if (window() != m_watchedWindow) {
        // The view may have moved to another window, so the filter moves there and the old window
        // is no longer watched.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateGeometries();
}

bool TrafficView::eventFilter(QObject *watched, QEvent *event)
{
    // An update request comes just before the window paints. The model publishes its waiting rows
    // first; then a due frame runs, or else only the scroll bar is brought up to date.
    if (watched == m_watchedWindow && event->type() == QEvent::UpdateRequest && m_model) {
        m_model->publish();
        if (m_framePending && m_sinceFrame.elapsed() >= frameInterval())
            frame();
        else if (m_scrollBarBehind)
            syncScrollBar();
    }
    return QAbstractItemView::eventFilter(watched, event);
}

void TrafficView::updateGeometries()
{
    // Re-entry is blocked because setViewportMargins and the header's geometriesChanged signal
    // call this method again.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    const int height = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // Under the rows: the filter's line, then the find bar.
    const int findHeight = m_findBar->isHidden() ? 0 : m_findBar->sizeHint().height();
    const int filterHeight = m_filterLine->isHidden() ? 0 : m_filterLine->sizeHint().height();
    // The header sits in the top margin, and the filter line above the find bar in the bottom
    // margin.
    setViewportMargins(0, height, 0, findHeight + filterHeight);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - height, area.width(), height);
    m_filterLine->setGeometry(area.left(), area.bottom() + 1, area.width(), filterHeight);
    m_findBar->setGeometry(area.left(), area.bottom() + 1 + filterHeight, area.width(), findHeight);
    placeBars();
    shareWidth();
    // The viewport's height may have changed, which changes fullRows and newestTop, so the scroll
    // bar is synced.
    syncScrollBar();
    QAbstractItemView::updateGeometries();
    m_inGeometries = false;
}

void TrafficView::placeBars()
{
    // The new rows' bar floats over the bottom of the rows, in the middle.
    const QRect area = viewport()->geometry();
    // The bar is bounded by the viewport's size and placed 3 pixels above the viewport's bottom
    // edge.
    const QSize size = m_newRowsBar->sizeHint().boundedTo(area.size());
    m_newRowsBar->setGeometry(area.left() + (area.width() - size.width()) / 2, area.bottom() - size.height() - 3,
                              size.width(), size.height());
}

int TrafficView::messageWidth() const
{
    // When the model has a time column, that column keeps its own width, and the received and sent
    // columns share what is left.
    const bool timeShown = m_header->count() > TrafficModel::TimeColumn;
    return viewport()->width() - (timeShown ? m_header->sectionSize(TrafficModel::TimeColumn) : 0);
}

void TrafficView::shareWidth()
{
    // Without the sent column there is nothing to share.
    if (m_header->count() <= TrafficModel::SentColumn)
        return;
    const int width = messageWidth();
    if (width <= 0)
        return;
    // Each side keeps at least the header's minimum section size, or half the width when that is
    // smaller. Example: width 600, least 40, share 0.5 gives 300 and 300; share 0.01 gives 40 and
    // 560.
    const int least = std::min(m_header->minimumSectionSize(), width / 2);
    const int received = std::clamp(qRound(width * m_receivedShare), least, width - least);
    // m_sharing tells sectionResizedByUser that these resizes are not the user's.
    m_sharing = true;
    m_header->resizeSection(TrafficModel::ReceivedColumn, received);
    m_header->resizeSection(TrafficModel::SentColumn, width - received);
    m_sharing = false;
}

void TrafficView::sectionResizedByUser(int logicalIndex, int, int newSize)
{
    if (m_sharing)
        return;
    const int width = messageWidth();
    if (logicalIndex == TrafficModel::ReceivedColumn && width > 0)
        m_receivedShare = std::clamp(double(newSize) / width, 0.0, 1.0);
    // Only a resize of the received column changes the stored share. Resizing the time or sent
    // column keeps the share, and both message columns are recomputed from it.
    shareWidth();
    viewport()->update();
}

void TrafficView::timeColumnInserted(const QModelIndex &, int first, int last)
{
    // The section is moved only when the inserted range covers the time column.
    if (first > TrafficModel::TimeColumn || last < TrafficModel::TimeColumn)
        return;
    // The time stands first.
    m_header->moveSection(m_header->visualIndex(TrafficModel::TimeColumn), 0);
    // The time column is moved to visual position 0 and then sized for its text.
    sizeTimeColumn();
}

void TrafficView::sizeTimeColumn()
{
    if (m_header->count() <= TrafficModel::TimeColumn)
        return;
    // Wide enough for its hh:mm:ss.zzz in the font of the moment.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // With a 1-pixel focus margin, margin is 4 and the column is as wide as "00:00:00.000" plus 8
    // pixels.
    m_sharing = true;
    m_header->resizeSection(TrafficModel::TimeColumn,
                            fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 2 * margin);
    m_sharing = false;
    shareWidth();
}

void TrafficView::applyFont()
{
    // The desktop's font at the user's zoom, not the panel's fixed size: the
    // list is text to read for hours.
    QFont font = QApplication::font();
    // A font set in pixels has no point size, so its pixel size is scaled instead, never below 1.
    // Example: zoom 150 makes a 10 pt font 15 pt.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * m_zoom / 100.0);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * m_zoom / 100.0))));
    // m_applyingFont keeps the FontChange event that setFont sends from calling applyFont again.
    m_applyingFont = true;
    setFont(font);
    // The bars keep the desktop's font without the zoom.
    for (QWidget *bar : std::initializer_list<QWidget *>{m_findBar, m_newRowsBar, m_filterLine})
        bar->setFont(QApplication::font());
    m_applyingFont = false;
    // The row height follows the font plus two pixels, but never drops below kRowHeight.
    m_rowHeight = std::max(kRowHeight, QFontMetrics(font).height() + 2);
    // The cached laid-out texts were shaped for the old font, so both caches are emptied.
    m_laidOut[0].clear();
    m_laidOut[1].clear();
    sizeTimeColumn();
    updateGeometries();
    viewport()->update();
}

void TrafficView::setZoom(int percent)
{
    // Out-of-range zooms are clamped, and an unchanged zoom does no work.
    percent = std::clamp(percent, kZoomLeast, kZoomMost);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    applyFont();
}

void TrafficView::zoomTo(int percent)
{
    // zoomChanged is emitted only for a real change, after clamping. setZoom alone emits nothing,
    // so its caller gets no signal back.
    const int before = m_zoom;
    setZoom(percent);
    if (m_zoom != before)
        emit zoomChanged(m_zoom);
}

void TrafficView::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    // The panel gives its controls its own fixed font; the list keeps the desktop's.
    if (event->type() == QEvent::FontChange && !m_applyingFont)
        applyFont();
}


void TrafficView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    // Ctrl with = counts as Ctrl with +, since + is typed with Shift on many keyboards.
    if (control && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
        zoomTo(m_zoom + kZoomStep);
        return;
    }
    if (control && event->key() == Qt::Key_Minus) {
        zoomTo(m_zoom - kZoomStep);
        return;
    }
    if (control && event->key() == Qt::Key_0) {
        zoomTo(kZoomDefault);
        return;
    }
    // The platform's Find shortcut opens the bar instead of reaching the base class.
    if (event->matches(QKeySequence::Find)) {
        showFindBar();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        if (modifiers & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return;
    }
    // Escape closes the find bar only while the bar is visible; otherwise it goes to the base
    // class.
    if (event->key() == Qt::Key_Escape && m_findBar->isVisible()) {
        m_findBar->hide();
        findBarClosed();
        return;
    }
    // End is left to the base class to move the current row first, and then follow() scrolls and
    // follows.
    QAbstractItemView::keyPressEvent(event);
    // End moves to the newest row and follows from there.
    if (event->key() == Qt::Key_End)
        follow();
}

void TrafficView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units. A smaller delta from a touchpad gives 0 steps and no zoom,
        // but the event is still accepted, so the list does not scroll while Ctrl is held.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            zoomTo(m_zoom + steps * kZoomStep);
        event->accept();
        return;
    }
    QAbstractItemView::wheelEvent(event);
}

void TrafficView::showFindBar()
{
    // Geometries are redone only when the bar appears, because its height takes room from the
    // rows.
    if (m_findBar->isHidden()) {
        m_findBar->show();
        updateGeometries();
    }
    m_findBar->open();
}

TrafficTerm TrafficView::findTerm() const
{
    // The term is parsed again from the bar each time, read as hexadecimal while the model shows
    // hexadecimal.
    return TrafficTerm::parse(m_findBar->text(), m_model && m_model->hexMode(),
                              m_findBar->matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TrafficView::findTermChanged()
{
    if (!m_model)
        return;
    const TrafficTerm term = findTerm();
    // The model gets the term before the check for a hidden bar, so it has the term while the bar
    // is closed too.
    m_model->setTerm(term);
    if (m_findBar->isHidden())
        return;
    // An empty term cancels any search in progress and clears the status line.
    if (term.isEmpty()) {
        m_find->cancel();
        m_findBar->setStatus(QString());
        return;
    }
    if (!term.isValid()) {
        m_find->cancel();
        m_findBar->setStatus(term.error());
        return;
    }
    // As the term grows, the row found so far is looked at first.
    find(true, true);
}

void TrafficView::findNext()
{
    // With nothing typed, F3 or Next opens the bar instead of searching.
    if (findTerm().isEmpty()) {
        showFindBar();
        return;
    }
    find(true, false);
}

void TrafficView::findPrevious()
{
    if (findTerm().isEmpty()) {
        showFindBar();
        return;
    }
    find(false, false);
}

void TrafficView::find(bool forward, bool fromCurrent)
{
    if (!m_model || !m_find)
        return;
    const TrafficTerm term = findTerm();
    if (!term.isValid()) {
        m_findBar->setStatus(term.error());
        return;
    }
    // The search starts from the current row; whether that row itself counts depends on
    // fromCurrent.
    int from = currentIndex().isValid() ? currentIndex().row() : -1;
    bool including = fromCurrent;
    if (from < 0) {
        // Nothing selected: from the rows in sight.
        from = forward ? m_top : std::min(rows() - 1, m_top + fullRows() - 1);
        // Forward searches start at the top row in sight and backward ones at the bottom row in
        // sight, both included.
        including = true;
    }
    // The direction is kept so that found() can say which end the search wrapped from.
    m_findForward = forward;
    m_findBar->setStatus(QString());
    m_find->find(term, from, including, forward ? TrafficFind::Way::Forward : TrafficFind::Way::Backward);
}

void TrafficView::found(int row, bool wrapped)
{
    // The result arrives from the finder as a row number in the model as it is now.
    const QModelIndex index = m_model->index(row, 0);
    // Selecting the row stops following, so it stays in sight.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A row already in sight is not scrolled to, so the list does not jump.
    if (row < m_top || row >= m_top + fullRows())
        scrollTo(index, PositionAtCenter);
    m_findBar->setStatus(!wrapped        ? QString()
                         : m_findForward ? QStringLiteral("from the top")
                                         : QStringLiteral("from the bottom"));
}

void TrafficView::findBarClosed()
{
    if (m_find)
        m_find->cancel();
    m_findBar->setStatus(QString());
    // The rows that hold the term are shown only while the bar is there to say which.
    if (m_model && m_model->filter().matchingTerm) {
        // Turning off the filter this way leaves the model's direction and link filters as they
        // were.
        TrafficFilter filter = m_model->filter();
        filter.matchingTerm = false;
        m_model->setFilter(filter);
    }
    updateGeometries();
    setFocus(Qt::OtherFocusReason);
}

void TrafficView::onlyMatchingToggled(bool only)
{
    if (!m_model)
        return;
    TrafficFilter filter = m_model->filter();
    filter.matchingTerm = only;
    // The term is set before the filter, so that the new filter uses the term typed now.
    m_model->setTerm(findTerm());
    m_model->setFilter(filter);
    showFilter();
}

QString TrafficView::filterText(const TrafficFilter &filter, const TrafficTerm &term)
{
    using D = TrafficRow::Direction;
    using L = TrafficRow::Link;
    // Example: direction Sent, link Serial and a matching term "H" give "Showing only sent rows of
    // the serial link holding “H”".
    QString what = !filter.direction                  ? QStringLiteral("rows")
                   : *filter.direction == D::Received ? QStringLiteral("received rows")
                   : *filter.direction == D::Sent     ? QStringLiteral("sent rows")
                                                      : QStringLiteral("notices");
    if (filter.link)
        what += *filter.link == L::Local    ? QStringLiteral(" of the local link")
                : *filter.link == L::Serial ? QStringLiteral(" of the serial link")
                                            : QStringLiteral(" of the panel itself");
    // An empty or invalid term adds nothing, even while matchingTerm is on.
    if (filter.matchingTerm && !term.isEmpty() && term.isValid())
        what += QStringLiteral(" holding \u201C%1\u201D").arg(term.typed());
    return QStringLiteral("Showing only %1").arg(what);
}

void TrafficView::showFilter()
{
    if (!m_model)
        return;
    {
        // Signals are blocked so that setting the check box does not emit onlyMatchingToggled and
        // set the filter again.
        const QSignalBlocker blocker(m_findBar);
        m_findBar->setOnlyMatching(m_model->filter().matchingTerm);
    }
    const bool on = m_model->shownFilter().isOn();
    // A negative percent means there is no progress to show.
    const bool busy = m_model->isFiltering() && m_model->filterPercent() >= 0;
    QString text = on ? filterText(m_model->shownFilter(), m_model->shownTerm()) : QString();
    // While filtering with a known percent, the progress replaces the filter's description.
    if (busy)
        text = QStringLiteral("Filtering\u2026 %1 %").arg(m_model->filterPercent());
    m_filterLine->setText(text);
    m_filterLine->setToolTip(text);
    const bool shown = !text.isEmpty();
    // Geometries are redone only when the line appears or goes, not at every percent.
    if (shown != m_filterLine->isVisible()) {
        m_filterLine->setVisible(shown);
        updateGeometries();
    }
}

QRect TrafficView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    // Far rows get a clamped y through clampedPixels, so the rectangle stays within int range.
    return QRect(m_header->sectionViewportPosition(index.column()),
                 clampedPixels(qint64(index.row() - m_top) * m_rowHeight), m_header->sectionSize(index.column()),
                 m_rowHeight);
}

void TrafficView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int full = fullRows();
    switch (hint) {
    case PositionAtTop:
        setTop(row);
        break;
    case PositionAtBottom:
        // Each hint is clamped by setTop. Example: row 500 with 20 rows in sight gives top 481 at
        // the bottom and 490 at the centre.
        setTop(row - full + 1);
        break;
    case PositionAtCenter:
        setTop(row - full / 2);
        break;
    case EnsureVisible:
        if (row < m_top)
            setTop(row);
        else if (row >= m_top + full)
            setTop(row - full + 1);
        break;
    }
    syncScrollBar();
    viewport()->update();
}

QModelIndex TrafficView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0 || !m_model)
        return {};
    return m_model->index(row, column);
}

QModelIndex TrafficView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int total = rows();
    if (total == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        // With no current row, up and page up start from the last row; down gives row 0 and page
        // down gives fullRows() - 1.
        row = row < 0 ? total - 1 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = row + 1;
        break;
    case MovePageUp:
        row = row < 0 ? total - 1 : row - fullRows();
        break;
    case MovePageDown:
        row = row + fullRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = total - 1;
        break;
    case MoveLeft:
    // The view moves only between rows, so left and right keep the current cell.
    case MoveRight:
        return current;
    }
    // The row is clamped, so page down past the end lands on the last row. The column is kept.
    return m_model->index(std::clamp(row, 0, total - 1), current.isValid() ? current.column() : 0);
}

int TrafficView::horizontalOffset() const
{
    return m_header->offset();
}

int TrafficView::verticalOffset() const
{
    return clampedPixels(qint64(m_top) * m_rowHeight);
}

bool TrafficView::isIndexHidden(const QModelIndex &) const
{
    // No row is hidden by the view; the model's filter decides which rows exist.
    return false;
}

void TrafficView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int total = rows();
    if (total == 0 || !selectionModel())
        return;
    const QRect area = rect.normalized();
    const auto rowOf = [&](int y) {
        // This is floor division for points above the viewport: with 14-pixel rows, y = -1 and y =
        // -14 give -1, and y = -15 gives -2.
        const int offset = y >= 0 ? y / m_rowHeight : -1 - (-y - 1) / m_rowHeight;
        return std::clamp(m_top + offset, 0, total - 1);
    };
    // Whole rows across every column are selected, from the row under the top edge to the row
    // under the bottom edge.
    const QItemSelection selection(m_model->index(rowOf(area.top()), 0),
                                   m_model->index(rowOf(area.bottom()), m_model->columnCount() - 1));
    selectionModel()->select(selection, command);
}

QRegion TrafficView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int last = m_top + fullRows();
    for (const QItemSelectionRange &range : selection) {
        const int top = std::max(range.top(), m_top);
        // Ranges are cut to the rows in sight, counting one extra row for a partly shown one at
        // the bottom.
        const int bottom = std::min(range.bottom(), last);
        if (range.isValid() && top <= bottom)
            region += QRect(0, (top - m_top) * m_rowHeight, viewport()->width(), (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

const QStaticText &TrafficView::laidOut(const QString &text, bool notice)
{
    // A controller sends few different messages over and over: their laid
    // out text is kept rather than shaped again in every frame.
    QHash<QString, QStaticText> &texts = m_laidOut[notice ? 1 : 0];
    if (const auto found = texts.constFind(text); found != texts.cend())
        return *found;
    // A full cache is emptied all at once instead of evicting entries one by one.
    if (texts.size() >= kLaidOutTexts)
        texts.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    return *texts.insert(text, laid);
}

void TrafficView::paintEvent(QPaintEvent *event)
{
    // The cells are painted here rather than by an item delegate: the list
    // repaints with every frame while messages stream, and a delegate lays
    // out every cell's text through the style.
    if (!m_model)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Only the rows that cross the area to be repainted are drawn.
    const int first = m_top + std::max(0, area.top() / m_rowHeight);
    const int last = std::min(rows() - 1, m_top + area.bottom() / m_rowHeight);
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QPalette colours = palette();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    QFont italic = font();
    italic.setItalic(true);
    const QFontMetrics plainMetrics(font());
    const QFontMetrics italicMetrics(italic);
    const QItemSelectionModel *selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const int y = (row - m_top) * m_rowHeight;
        const bool selected = selection && selection->isRowSelected(row, rootIndex());
        if (selected)
            painter.fillRect(QRect(0, y, viewport()->width(), m_rowHeight), colours.brush(group, QPalette::Highlight));
        painter.setPen(colours.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            const QRect cellRect(m_header->sectionViewportPosition(column), y, m_header->sectionSize(column),
                                 m_rowHeight);
            if (!cellRect.intersects(area))
                continue;
            const TrafficModel::Cell cell = m_model->cell(row, column);
            if (cell.text.isEmpty())
                continue;
            const int width = cellRect.width() - 2 * margin;
            // maxWidth is the widest glyph, so text that passes the test below fits without being
            // measured. Example: 3 characters with a maxWidth of 10 fit a 40-pixel cell; 5 do not
            // and are elided.
            const QFontMetrics &metrics = cell.notice ? italicMetrics : plainMetrics;
            // Most messages are a character or a few: measured only when they
            // might not fit.
            const bool fits = qint64(cell.text.size()) * metrics.maxWidth() <= width;
            painter.setFont(cell.notice ? italic : font());
            // Cached static text is used only for text that fits and has no control characters;
            // the rest is drawn on one line, elided to the cell.
            if (fits && !hasControlCharacters(cell.text)) {
                const QPoint topLeft(cellRect.left() + margin, y + (m_rowHeight - metrics.height()) / 2);
                painter.drawStaticText(topLeft, laidOut(cell.text, cell.notice));
            } else {
                // A line break or tab is shown as a space, as everywhere in one line.
                const QRect textRect = cellRect.adjusted(margin, 0, -margin, 0);
                painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 metrics.elidedText(cell.text, textElideMode(), width));
            }
        }
    }
}
