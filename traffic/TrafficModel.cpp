// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"

#include "traffic/TrafficScan.h"
#include "traffic/TrafficText.h"
#include "traffic/TrafficTooltip.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QFont>

using Direction = TrafficRow::Direction;

// The clock defaults to wall-clock milliseconds since the epoch, and setClock() can replace it;
// the scan is a child QObject of the model, so the model deletes it.
TrafficModel::TrafficModel(QObject *parent)
    : QAbstractTableModel(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_scan(new TrafficScan(this))
{
    // A finished scan hands its index to filterRead(), which swaps it in with a model reset.
    connect(m_scan, &TrafficScan::finished, this, &TrafficModel::filterRead);
    // The percent is kept as well as emitted, so filterPercent() reports the last progress to a
    // view that asks later.
    connect(m_scan, &TrafficScan::progressed, this, [this](int percent) {
        m_filterPercent = percent;
        emit filterProgress(percent);
    });
}

void TrafficModel::add(TrafficRow::Direction direction, TrafficRow::Link link, TrafficRow::Origin origin,
                       const QString &text, TrafficStore::Bytes bytes)
{
    m_store.append(m_clock(), direction, link, origin, text, bytes);
    stored();
}

void TrafficModel::add(TrafficRow row)
{
    // The row's own time is overwritten with the model's clock, so rows added either way are timed
    // by the same source.
    row.time = m_clock();
    m_store.append(row);
    stored();
}

void TrafficModel::addReceived(const QString &message)
{
    add(Direction::Received, TrafficRow::Link::Panel, TrafficRow::Origin::Auto, message, TrafficStore::Bytes::Utf8);
}

void TrafficModel::addSent(const QString &command)
{
    add(Direction::Sent, TrafficRow::Link::Panel, TrafficRow::Origin::User, command, TrafficStore::Bytes::Utf8);
}

void TrafficModel::addNotice(const QString &text)
{
    add(Direction::Notice, TrafficRow::Link::Panel, TrafficRow::Origin::Auto, text, TrafficStore::Bytes::None);
}

void TrafficModel::stored()
{
    // The bound is enforced before publication is scheduled, so dropOldRows() can first publish
    // what is pending and then remove it.
    if (m_store.overBound())
        dropOldRows();
    // At most one publication is scheduled at a time; publish() clears the flag.
    if (m_publishPending)
        return;
    m_publishPending = true;
    followEventLoop();
    // A posted call is needed only when the event loop will not publish at the end of this turn by
    // itself.
    if (!m_loopPublishes)
        QMetaObject::invokeMethod(this, &TrafficModel::publish, Qt::QueuedConnection);
}

void TrafficModel::followEventLoop()
{
    // A steady stream brings a few messages in each of a thousand turns a
    // second: rather than post an event in each, the rows of a turn are
    // published when the loop is done with the turn. A waiting event loop
    // announces both ends of its turns; a turn of processEvents() called
    // from code does not say when it ends, and posts instead.
    if (m_dispatcher)
        return;
    // With no dispatcher yet, m_dispatcher stays null and the next stored() tries again, falling
    // back to the posted call meanwhile.
    m_dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!m_dispatcher)
        return;
    // Each turn boundary publishes whatever the turn stored; while m_loopPublishes is true,
    // stored() relies on the next boundary instead of posting.
    connect(m_dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        publish();
        m_loopPublishes = true;
    });
    connect(m_dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
        publish();
        m_loopPublishes = false;
    });
}

void TrafficModel::publish()
{
    // Cleared first, so a row stored during the insertion signals below schedules another
    // publication.
    m_publishPending = false;
    const qint64 end = m_store.endSerial();
    // Nothing new: no insertion and no rowsListed.
    if (end == m_publishedEnd)
        return;
    // The rows' places in rows(), for the log: the dropped rows' notice first.
    const qint64 storeFirst = m_publishedEnd - m_store.firstSerial() + (m_store.droppedRows() > 0 ? 1 : 0);
    const qint64 storeLast = storeFirst + (end - m_publishedEnd) - 1;
    if (!m_index) {
        const int first = rowCount();
        // m_publishedEnd moves between begin and end, so rowCount() already gives the larger count
        // when endInsertRows() notifies the views.
        beginInsertRows({}, first, first + int(end - m_publishedEnd) - 1);
        m_publishedEnd = end;
        endInsertRows();
    } else {
        // Filtered as they come: a look at each new row's kind, and at its
        // text only when the filter asks for a term.
        m_staged.clear();
        for (qint64 serial = m_publishedEnd; serial < end; ++serial) {
            if (m_store.matches(serial, m_match))
                m_staged.push_back(serial);
        }
        if (!m_staged.empty()) {
            // New matches go after the index's rows and the notice row, if one is shown.
            const int first = int(m_index->size()) + noticeRows();
            beginInsertRows({}, first, first + int(m_staged.size()) - 1);
            for (const qint64 serial : m_staged)
                m_index->append(serial);
            m_publishedEnd = end;
            endInsertRows();
        } else {
            // m_publishedEnd advances even when nothing matched, so these serials are not tested
            // again.
            m_publishedEnd = end;
        }
        // A flood's turn does not leave its size behind.
        if (m_staged.capacity() > 65536)
            std::vector<qint64>().swap(m_staged);
    }
    // Emitted for every published row, filtered out or not: the log follows rows(), not the rows
    // shown.
    emit rowsListed(int(storeFirst), int(storeLast));
}

qint64 TrafficModel::indexedRows() const
{
    // Unfiltered, model rows are the published serials from the store's first serial on.
    return m_index ? m_index->size() : m_publishedEnd - m_store.firstSerial();
}

bool TrafficModel::noticeAdmitted() const
{
    // The notice of dropped rows stays with any filter that shows the panel's notices.
    return m_match.admitsKind(Direction::Notice, TrafficRow::Link::Panel);
}

void TrafficModel::dropOldRows()
{
    // The rows to go are announced first, and the notice row stands at the
    // top before they go, so every step is a plain insertion or removal.
    publish();
    if (!m_noticeShown && noticeAdmitted()) {
        beginInsertRows({}, 0, 0);
        m_noticeShown = true;
        endInsertRows();
    }
    // Serials below firstKept are the ones the store is about to drop.
    const qint64 firstKept = m_store.firstSerial() + m_store.rowsOverBound();
    // With a filter, the rows that go are the index entries below firstKept, which lowerBound
    // counts; without one, every serial below firstKept is a model row.
    const qint64 gone =
        m_index ? m_index->lowerBound(firstKept, m_store.firstSerial()) : firstKept - m_store.firstSerial();
    if (gone > 0)
        beginRemoveRows({}, noticeRows(), noticeRows() + int(gone) - 1);
    m_store.dropOldestChunks();
    if (m_index) {
        m_index->dropFront(gone);
        // m_indexDropped keeps shownRows() serials counting on from where they were as the index
        // loses its front.
        m_indexDropped += gone;
    }
    if (gone > 0)
        endRemoveRows();
    // The notice's count changes only now, after the removal, and dataChanged repaints every
    // column of row 0.
    m_noticeDropped = m_store.droppedRows();
    if (m_noticeShown) {
        const QModelIndex notice = index(0, ReceivedColumn);
        emit dataChanged(notice, notice.siblingAtColumn(columnCount() - 1));
    }
}

void TrafficModel::clear()
{
    // Publishing first announces every row through rowsListed before Clear removes it.
    publish();
    if (m_store.rowTotal() == 0)
        return;
    beginResetModel();
    m_store.clear();
    // Serials go on from the store's end after the clear rather than starting again.
    m_publishedEnd = m_store.endSerial();
    m_noticeShown = false;
    m_noticeDropped = 0;
    if (m_index) {
        // Advancing m_indexDropped by the rows cleared keeps the serials of shownRows() from being
        // reused.
        m_indexDropped += m_index->size();
        m_index->clear();
    }
    endResetModel();
    // A filter being read reads the rows that went: it starts again.
    if (m_scan->isRunning())
        startFilter();
}

void TrafficModel::setFilter(const TrafficFilter &filter)
{
    // Asking again for the filter already asked for starts no new read.
    if (filter == m_wanted)
        return;
    m_wanted = filter;
    startFilter();
}

void TrafficModel::setTerm(const TrafficTerm &term)
{
    if (term == m_term)
        return;
    m_term = term;
    // A new term matters only to a filter that matches on the term.
    if (m_wanted.matchingTerm)
        startFilter();
}

bool TrafficModel::isFiltering() const
{
    return m_scan->isRunning();
}

void TrafficModel::startFilter()
{
    // Any read under way is abandoned; its index is replaced by the one built here.
    m_scan->cancel();
    const TrafficMatch match(m_wanted, m_term);
    m_buildingFilter = m_wanted;
    m_buildingTerm = m_term;
    // Publishing first lets the snapshot and the new index reach m_publishedEnd; rows published
    // later are added in filterRead().
    publish();
    // A match that admits every row needs no index: filterRead() runs at once and the model shows
    // the store directly.
    if (match.everyRow()) {
        // Every row: the store itself, nothing to read.
        m_building.reset();
        m_buildingFirst = m_buildingEnd = m_publishedEnd;
        filterRead();
        return;
    }
    auto index = std::make_shared<TrafficFilterIndex>();
    m_building = index;
    // The worker thread reads the snapshot, not the live store, and fills the index that both
    // m_building and the lambda hold.
    TrafficStore::Snapshot snapshot = m_store.snapshot(m_publishedEnd);
    m_buildingFirst = snapshot.firstSerial();
    m_buildingEnd = snapshot.endSerial();
    m_filterPercent = -1;
    m_scan->start(m_buildingEnd - m_buildingFirst,
                  [index, snapshot = std::move(snapshot), match](TrafficScan::Progress &progress) {
                      snapshot.collect(match, snapshot.firstSerial(), snapshot.endSerial(), *index, &progress);
                  });
}

void TrafficModel::filterRead()
{
    // The end of the old shownRows() serials is taken before the reset changes what they count.
    const qint64 shownEnd = m_shownRows.endSerial();
    std::unique_ptr<TrafficFilterIndex> index;
    const TrafficMatch match(m_buildingFilter, m_buildingTerm);
    if (m_building) {
        index = std::make_unique<TrafficFilterIndex>(std::move(*m_building));
        m_building.reset();
        // Rows the bound dropped meanwhile go, rows published meanwhile come.
        index->dropFront(index->lowerBound(m_store.firstSerial(), m_buildingFirst));
        // Rows published after the snapshot are matched here, from the snapshot's end, or from the
        // store's first serial if the bound passed it.
        for (qint64 serial = std::max(m_buildingEnd, m_store.firstSerial()); serial < m_publishedEnd; ++serial) {
            if (m_store.matches(serial, match))
                index->append(serial);
        }
    }
    beginResetModel();
    m_index = std::move(index);
    m_shownFilter = m_buildingFilter;
    m_shownTerm = m_buildingTerm;
    m_match = match;
    m_indexDropped = 0;
    // The notice row comes back only when rows were dropped and the new filter admits panel
    // notices.
    m_noticeShown = m_store.droppedRows() > 0 && noticeAdmitted();
    // The rows shown under this filter never take serials a save may hold of
    // the last one: they follow on from its end.
    m_shownSerialOffset = shownEnd - (m_index ? 0 : m_store.firstSerial());
    endResetModel();
    emit filterChanged();
}

TrafficMatch TrafficModel::findMatch(const TrafficTerm &term) const
{
    return TrafficMatch::find(m_shownFilter, m_shownTerm, term);
}

TrafficStore::Snapshot TrafficModel::snapshot()
{
    // Publishing first lets the snapshot hold every row stored so far.
    publish();
    return m_store.snapshot(m_publishedEnd);
}

qint64 TrafficModel::serialOfRow(int row) const
{
    // The notice row gives at = -1 and so serial -1.
    const qint64 at = row - noticeRows();
    if (at < 0 || at >= indexedRows())
        return -1;
    return m_index ? m_index->serialAt(at, m_store.firstSerial()) : m_store.firstSerial() + at;
}

int TrafficModel::rowOfSerial(qint64 serial) const
{
    // Dropped and not yet published serials have no model row.
    if (serial < m_store.firstSerial() || serial >= m_publishedEnd)
        return -1;
    if (!m_index)
        return int(serial - m_store.firstSerial()) + noticeRows();
    const qint64 at = m_index->lowerBound(serial, m_store.firstSerial());
    // lowerBound gives the first entry at or past the serial; a different serial there means this
    // one was filtered out.
    if (at >= m_index->size() || m_index->serialAt(at, m_store.firstSerial()) != serial)
        return -1;
    return int(at) + noticeRows();
}

qint64 TrafficModel::ShownRows::rowTotal() const
{
    if (!m_model.m_index)
        return m_model.m_store.rowTotal();
    return m_model.m_index->size() + m_model.noticeRows();
}

TrafficRow TrafficModel::ShownRows::rowAt(qint64 index) const
{
    if (!m_model.m_index)
        return m_model.m_store.rowAt(index);
    // With a filter, shown row n is model row n, notice row included.
    return m_model.rowAt(int(index));
}

qint64 TrafficModel::ShownRows::firstSerial() const
{
    const qint64 first = m_model.m_index ? m_model.m_indexDropped : m_model.m_store.firstSerial();
    return first + m_model.m_shownSerialOffset;
}

qint64 TrafficModel::ShownRows::endSerial() const
{
    const qint64 end = m_model.m_index ? m_model.m_indexDropped + m_model.m_index->size() : m_model.m_store.endSerial();
    return end + m_model.m_shownSerialOffset;
}

TrafficRow TrafficModel::ShownRows::rowAtSerial(qint64 serial) const
{
    // Undoes the offset that ShownRows::firstSerial() and endSerial() add.
    const qint64 raw = serial - m_model.m_shownSerialOffset;
    if (!m_model.m_index)
        return m_model.m_store.rowAtSerial(raw);
    return m_model.m_store.rowAtSerial(
        m_model.m_index->serialAt(raw - m_model.m_indexDropped, m_model.m_store.firstSerial()));
}

void TrafficModel::setHexMode(bool hex)
{
    const bool changed = hex != m_hexMode;
    m_hexMode = hex;
    if (changed)
        emit hexModeChanged(hex);
    // Every call makes hex hold for the rows stored now. Example: endSerial 300 in hex mode gives
    // hex for serials below 300 only; off sets 0, so no row is shown as hex.
    m_hexEnd = hex ? m_store.endSerial() : 0;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, SentColumn), {Qt::DisplayRole});
}

void TrafficModel::setTimeColumnShown(bool shown)
{
    if (shown == m_timeColumn)
        return;
    if (shown)
        beginInsertColumns({}, TimeColumn, TimeColumn);
    else
        beginRemoveColumns({}, TimeColumn, TimeColumn);
    // The flag changes between begin and end, so columnCount() gives the new count when the views
    // are told.
    m_timeColumn = shown;
    if (shown)
        endInsertColumns();
    else
        endRemoveColumns();
}

void TrafficModel::setMaxRows(qint64 maxRows)
{
    m_store.setMaxRows(maxRows);
    // Lowering the bound drops the excess at once, not at the next row.
    if (m_store.overBound())
        dropOldRows();
}

TrafficRow TrafficModel::droppedNotice() const
{
    TrafficRow notice = m_store.droppedNotice();
    // The text uses m_noticeDropped, which dropOldRows() updates only after its removal.
    notice.text = TrafficStore::droppedNoticeText(m_noticeDropped);
    return notice;
}

TrafficRow TrafficModel::rowAt(int row) const
{
    if (m_noticeShown && row == 0)
        return droppedNotice();
    return m_store.rowAtSerial(serialOfRow(row));
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(indexedRows()) + noticeRows();
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_timeColumn ? 3 : 2);
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::ToolTipRole) {
        // Asked for only where the pointer rests: the whole rows are read.
        const TrafficRow row = rowAt(index.row());
        // Notices are never given as hex; a row's tooltip also reads the row above it, and row 0
        // has none.
        const bool hex = row.direction != Direction::Notice && shownAsHex(index.row());
        if (index.row() == 0)
            return TrafficTooltip::toolTip(row, nullptr, hex);
        const TrafficRow previous = rowAt(index.row() - 1);
        return TrafficTooltip::toolTip(row, &previous, hex);
    }
    const Cell shown = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return shown.text;
    case Qt::UserRole: {
        // The tag is the message text, held only by the message's own cell; time cells, notices
        // and the other message cell return an invalid variant.
        if (index.column() == TimeColumn || shown.notice)
            return {};
        const TrafficStore::Shown row = shownAt(index.row());
        const bool ownCell = (index.column() == SentColumn) == (row.direction == Direction::Sent);
        return ownCell ? QVariant(row.text) : QVariant();
    }
    case NoticeRole:
        return index.column() == TimeColumn ? QVariant() : QVariant(shown.notice);
    case Qt::FontRole:
        if (shown.notice) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

TrafficStore::Shown TrafficModel::shownAt(int row) const
{
    if (!(m_noticeShown && row == 0))
        return m_store.shownAtSerial(serialOfRow(row));
    const TrafficRow notice = droppedNotice();
    TrafficStore::Shown shown;
    shown.time = notice.time;
    shown.direction = notice.direction;
    shown.text = notice.text;
    return shown;
}

TrafficModel::Cell TrafficModel::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const TrafficStore::Shown shown = shownAt(row);
    if (column == TimeColumn)
        return {TrafficText::clockTime(shown.time)};
    const bool notice = shown.direction == Direction::Notice;
    // The column that is not the row's own stays empty; a notice is not a sent row, so it lands in
    // the received column.
    if ((column == SentColumn) != (shown.direction == Direction::Sent))
        return {};
    if (notice)
        return {QString(u'\u00AB') + TrafficText::shown(shown.text, false) + u'\u00BB', true};
    // An empty message shows no hex.
    return {TrafficText::shown(shown.text, !shown.text.isEmpty() && shownAsHex(row))};
}

bool TrafficModel::shownAsHex(int row) const
{
    const qint64 serial = serialOfRow(row);
    // The notice row's serial -1 is never shown as hex.
    return serial >= 0 && serial < m_hexEnd;
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ReceivedColumn:
        return QStringLiteral("Backglass -> Playfield");
    case SentColumn:
        return QStringLiteral("Playfield -> Backglass");
    default:
        return QStringLiteral("Time");
    }
}

Qt::ItemFlags TrafficModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
