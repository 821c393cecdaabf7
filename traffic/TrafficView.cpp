// SPDX-License-Identifier: MIT
#include "traffic/TrafficView.h"

#include "traffic/TrafficModel.h"
#include "traffic/TrafficScrollBar.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

// Pixel positions of far rows are clamped: a list of 50 million rows of 14
// pixels reaches past an int.
int clampedPixels(qint64 pixels)
{
    return int(std::clamp<qint64>(pixels, -(1 << 24), 1 << 24));
}

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

} // namespace

TrafficView::TrafficView(QWidget *parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)), m_scrollBar(new TrafficScrollBar(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    connect(m_header, &QHeaderView::sectionResized, this, &TrafficView::sectionResizedByUser);
    connect(m_header, &QHeaderView::geometriesChanged, this, &TrafficView::updateGeometries);

    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TrafficView::frame);
    m_sinceFrame.start();
}

TrafficView::~TrafficView() = default;

void TrafficView::setModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::columnsInserted, this, &TrafficView::timeColumnInserted);
    m_model = qobject_cast<TrafficModel *>(model);
    QAbstractItemView::setModel(m_model);
    m_header->setModel(m_model);
    m_top = 0;
    if (m_model)
        connect(m_model, &QAbstractItemModel::columnsInserted, this, &TrafficView::timeColumnInserted);
    updateGeometries();
}

int TrafficView::rows() const
{
    return m_model ? m_model->rowCount() : 0;
}

int TrafficView::fullRows() const
{
    return std::max(1, viewport()->height() / kRowHeight);
}

int TrafficView::newestTop() const
{
    return std::max(0, rows() - fullRows());
}

void TrafficView::setTop(int top)
{
    m_top = std::clamp(top, 0, newestTop());
}

int TrafficView::rowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = m_top + y / kRowHeight;
    return row < rows() ? row : -1;
}

void TrafficView::scrollToNewest()
{
    // The scroll bar follows when the window paints: setting its range posts
    // an event and repaints it, which a stream would do a thousand times a
    // second.
    setTop(newestTop());
    m_scrollBarBehind = true;
    requestFrame();
}

int TrafficView::frameInterval() const
{
    const qreal hz = screen() ? screen()->refreshRate() : 60;
    return int(std::clamp<qint64>(qRound64(1000 / std::max<qreal>(hz, 1)), 4, 50));
}

void TrafficView::requestFrame()
{
    m_framePending = true;
    if (m_frameTimer.isActive())
        return;
    const qint64 wait = frameInterval() - m_sinceFrame.elapsed();
    if (wait <= 0)
        frame();
    else
        m_frameTimer.start(int(wait));
}

void TrafficView::frame()
{
    m_frameTimer.stop();
    m_framePending = false;
    m_sinceFrame.restart();
    if (m_scrollBarBehind)
        syncScrollBar();
    viewport()->update();
}

void TrafficView::syncScrollBar()
{
    setTop(m_top);
    m_scrollBarBehind = false;
    m_syncing = true;
    m_scrollBar->follow(newestTop(), fullRows(), m_top);
    m_syncing = false;
}

void TrafficView::scrollContentsBy(int, int)
{
    // Scrolling to the newest row repaints with the next frame; the user's
    // scrolling at once.
    if (m_syncing)
        return;
    setTop(verticalScrollBar()->value());
    viewport()->update();
}

void TrafficView::verticalScrollbarValueChanged(int)
{
    // Nothing to fetch, and the hover check the base class makes here asks
    // the window system for the pointer at every scroll.
}

void TrafficView::rowsInserted(const QModelIndex &, int, int)
{
    scrollToNewest();
}

void TrafficView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // A selected row that goes takes the selection with it, rather than
    // handing it to the row after it.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= start && current.row() <= end)
        selectionModel()->clear();
    if (m_top > end)
        m_top -= end - start + 1;
    else if (m_top >= start)
        m_top = start;
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows go after this returns: the scroll bar follows at the next insertion or frame.
    requestFrame();
}

void TrafficView::dataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &)
{
    requestFrame();
}

void TrafficView::reset()
{
    QAbstractItemView::reset();
    m_top = 0;
    syncScrollBar();
    requestFrame();
}

void TrafficView::showEvent(QShowEvent *event)
{
    QAbstractItemView::showEvent(event);
    // The window paints on its update request: rows added meanwhile are
    // published and scrolled to just before, so the newest row is always in
    // the painted frame.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateGeometries();
}

bool TrafficView::eventFilter(QObject *watched, QEvent *event)
{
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
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    const int height = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - height, area.width(), height);
    shareWidth();
    syncScrollBar();
    QAbstractItemView::updateGeometries();
    m_inGeometries = false;
}

int TrafficView::messageWidth() const
{
    const bool timeShown = m_header->count() > TrafficModel::TimeColumn;
    return viewport()->width() - (timeShown ? m_header->sectionSize(TrafficModel::TimeColumn) : 0);
}

void TrafficView::shareWidth()
{
    if (m_header->count() <= TrafficModel::SentColumn)
        return;
    const int width = messageWidth();
    if (width <= 0)
        return;
    const int least = std::min(m_header->minimumSectionSize(), width / 2);
    const int received = std::clamp(qRound(width * m_receivedShare), least, width - least);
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
    shareWidth();
    viewport()->update();
}

void TrafficView::timeColumnInserted(const QModelIndex &, int first, int last)
{
    if (first > TrafficModel::TimeColumn || last < TrafficModel::TimeColumn)
        return;
    // The time stands first, wide enough for its hh:mm:ss.zzz.
    m_header->moveSection(m_header->visualIndex(TrafficModel::TimeColumn), 0);
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    m_sharing = true;
    m_header->resizeSection(TrafficModel::TimeColumn,
                            fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 2 * margin);
    m_sharing = false;
    shareWidth();
}

QRect TrafficView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    return QRect(m_header->sectionViewportPosition(index.column()),
                 clampedPixels(qint64(index.row() - m_top) * kRowHeight), m_header->sectionSize(index.column()),
                 kRowHeight);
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
    case MoveRight:
        return current;
    }
    return m_model->index(std::clamp(row, 0, total - 1), current.isValid() ? current.column() : 0);
}

int TrafficView::horizontalOffset() const
{
    return m_header->offset();
}

int TrafficView::verticalOffset() const
{
    return clampedPixels(qint64(m_top) * kRowHeight);
}

bool TrafficView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void TrafficView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int total = rows();
    if (total == 0 || !selectionModel())
        return;
    const QRect area = rect.normalized();
    const auto rowOf = [&](int y) {
        const int offset = y >= 0 ? y / kRowHeight : -1 - (-y - 1) / kRowHeight;
        return std::clamp(m_top + offset, 0, total - 1);
    };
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
        const int bottom = std::min(range.bottom(), last);
        if (range.isValid() && top <= bottom)
            region += QRect(0, (top - m_top) * kRowHeight, viewport()->width(), (bottom - top + 1) * kRowHeight);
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
    const int first = m_top + std::max(0, area.top() / kRowHeight);
    const int last = std::min(rows() - 1, m_top + area.bottom() / kRowHeight);
    const QPalette::ColorGroup group =
        !isEnabled() ? QPalette::Disabled : isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QPalette colours = palette();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    QFont italic = font();
    italic.setItalic(true);
    const QFontMetrics plainMetrics(font());
    const QFontMetrics italicMetrics(italic);
    const QItemSelectionModel *selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const int y = (row - m_top) * kRowHeight;
        const bool selected = selection && selection->isRowSelected(row, rootIndex());
        if (selected)
            painter.fillRect(QRect(0, y, viewport()->width(), kRowHeight), colours.brush(group, QPalette::Highlight));
        painter.setPen(colours.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            const QRect cellRect(m_header->sectionViewportPosition(column), y, m_header->sectionSize(column),
                                 kRowHeight);
            if (!cellRect.intersects(area))
                continue;
            const TrafficModel::Cell cell = m_model->cell(row, column);
            if (cell.text.isEmpty())
                continue;
            const int width = cellRect.width() - 2 * margin;
            const QFontMetrics &metrics = cell.notice ? italicMetrics : plainMetrics;
            // Most messages are a character or a few: measured only when they
            // might not fit.
            const bool fits = qint64(cell.text.size()) * metrics.maxWidth() <= width;
            painter.setFont(cell.notice ? italic : font());
            if (fits && !hasControlCharacters(cell.text)) {
                const QPoint topLeft(cellRect.left() + margin, y + (kRowHeight - metrics.height()) / 2);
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
