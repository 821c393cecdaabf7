// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"

#include "traffic/TrafficText.h"
#include "traffic/TrafficTooltip.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QFont>

using Direction = TrafficRow::Direction;

TrafficModel::TrafficModel(QObject *parent)
    : QAbstractTableModel(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void TrafficModel::add(TrafficRow::Direction direction, TrafficRow::Link link, TrafficRow::Origin origin,
                       const QString &text, TrafficStore::Bytes bytes)
{
    m_store.append(m_clock(), direction, link, origin, text, bytes);
    stored();
}

void TrafficModel::add(TrafficRow row)
{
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
    if (m_store.overBound())
        dropOldRows();
    if (m_publishPending)
        return;
    m_publishPending = true;
    followEventLoop();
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
    m_dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!m_dispatcher)
        return;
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
    m_publishPending = false;
    const qint64 end = m_store.endSerial();
    if (end == m_publishedEnd)
        return;
    const int first = rowCount();
    const int last = first + int(end - m_publishedEnd) - 1;
    beginInsertRows({}, first, last);
    m_publishedEnd = end;
    endInsertRows();
    emit rowsListed(first, last);
}

void TrafficModel::dropOldRows()
{
    // The rows to go are announced first, and the notice row stands at the
    // top before they go, so every step is a plain insertion or removal.
    publish();
    if (!m_noticeShown) {
        beginInsertRows({}, 0, 0);
        m_noticeShown = true;
        endInsertRows();
    }
    const int dropped = int(m_store.rowsOverBound());
    beginRemoveRows({}, 1, dropped);
    m_store.dropOldestChunks(m_clock());
    endRemoveRows();
    m_noticeDropped = m_store.droppedRows();
    const QModelIndex notice = index(0, ReceivedColumn);
    emit dataChanged(notice, notice.siblingAtColumn(columnCount() - 1));
}

void TrafficModel::clear()
{
    publish();
    if (m_store.rowTotal() == 0)
        return;
    beginResetModel();
    m_store.clear();
    m_publishedEnd = m_store.endSerial();
    m_noticeShown = false;
    m_noticeDropped = 0;
    endResetModel();
}

void TrafficModel::setHexMode(bool hex)
{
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
    m_timeColumn = shown;
    if (shown)
        endInsertColumns();
    else
        endRemoveColumns();
}

void TrafficModel::setMaxRows(qint64 maxRows)
{
    m_store.setMaxRows(maxRows);
    if (m_store.overBound())
        dropOldRows();
}

TrafficRow TrafficModel::droppedNotice() const
{
    TrafficRow notice = m_store.droppedNotice();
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
    return parent.isValid() ? 0 : int(m_publishedEnd - m_store.firstSerial()) + (m_noticeShown ? 1 : 0);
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
        const bool hex = row.direction != Direction::Notice && serialOfRow(index.row()) < m_hexEnd &&
                         !(m_noticeShown && index.row() == 0);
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
    if ((column == SentColumn) != (shown.direction == Direction::Sent))
        return {};
    if (notice)
        return {QString(u'\u00AB') + TrafficText::shown(shown.text, false) + u'\u00BB', true};
    const bool hex = !shown.text.isEmpty() && serialOfRow(row) < m_hexEnd && !(m_noticeShown && row == 0);
    return {TrafficText::shown(shown.text, hex)};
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
