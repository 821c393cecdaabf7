// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>
#include <QList>

// The traffic list: one message per row, received messages in column 0 and
// sent commands in column 1. Each message cell keeps the message as its tag
// (Qt::UserRole); the shown text is derived from the tag: plain, or in
// hexadecimal for the rows that were there when the list last switched to
// hexadecimal. Rows added later show their plain text until the next switch.
// A notice row tells the user something the link did on its own: it stands in
// the received column in italics between angle quotes, is never rendered in
// hexadecimal and has no tag, so nothing takes it for a message.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ReceivedColumn = 0, SentColumn = 1 };
    // True for the cell of a notice row.
    static constexpr int NoticeRole = Qt::UserRole + 1;

    explicit TrafficModel(QObject *parent = nullptr);

    void addReceived(const QString &message);
    void addSent(const QString &command);
    void addNotice(const QString &text);
    void clear();

    // Renders every row in hexadecimal (true) or as plain text (false).
    void setHexMode(bool hex);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    enum class Direction : quint8 { Received, Sent, Notice };
    struct Row {
        QString message;
        Direction direction;
    };
    void append(const QString &message, Direction direction);

    QList<Row> m_rows;
    // Rows before this one are shown in hexadecimal.
    int m_hexRows = 0;
};
