// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"

#include "link/LinkProtocol.h"

#include <QFont>

#include <array>

namespace {

// Almost every message is one character: all rows holding the same one share
// one string, so a long session costs a few bytes per row.
const QString &shared(const QString &message)
{
    static const std::array<QString, 256> singles = [] {
        std::array<QString, 256> s;
        for (int i = 0; i < 256; ++i)
            s[i] = QString(QChar(char16_t(i)));
        return s;
    }();
    if (message.size() == 1 && message.front().unicode() < 256)
        return singles[message.front().unicode()];
    return message;
}

} // namespace

TrafficModel::TrafficModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void TrafficModel::addReceived(const QString &message)
{
    append(message, Direction::Received);
}

void TrafficModel::addSent(const QString &command)
{
    append(command, Direction::Sent);
}

void TrafficModel::addNotice(const QString &text)
{
    append(text, Direction::Notice);
}

void TrafficModel::append(const QString &message, Direction direction)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(Row{shared(message), direction});
    endInsertRows();
}

void TrafficModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_hexRows = 0;
    endResetModel();
}

void TrafficModel::setHexMode(bool hex)
{
    m_hexRows = hex ? int(m_rows.size()) : 0;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1), {Qt::DisplayRole});
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const bool notice = row.direction == Direction::Notice;
    const bool ownCell = (index.column() == SentColumn) == (row.direction == Direction::Sent);
    switch (role) {
    case Qt::DisplayRole:
        if (!ownCell)
            return QString();
        if (notice)
            return QString(u'\u00AB') + row.message + u'\u00BB';
        if (index.row() < m_hexRows && !row.message.isEmpty())
            return LinkProtocol::toHex(row.message);
        return row.message;
    case Qt::UserRole:
        return ownCell && !notice ? QVariant(row.message) : QVariant();
    case NoticeRole:
        return ownCell && notice;
    case Qt::FontRole:
        if (ownCell && notice) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ReceivedColumn ? QStringLiteral("Backglass -> Playfield")
                                     : QStringLiteral("Playfield -> Backglass");
}

Qt::ItemFlags TrafficModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
