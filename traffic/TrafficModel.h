// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficStore.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

// The traffic list: one message per row, received messages in column 0 and
// sent commands in column 1, and the time of each row in column 2 while that
// column is shown. Each message cell keeps the message as its tag
// (Qt::UserRole); the shown text is derived from the tag: plain, or in
// hexadecimal for the rows that were there when the list last switched to
// hexadecimal (rows added later show their plain text until the next switch),
// and cut after TrafficText::kShownCharacters.
//
// A notice row tells the user something a link or the list did on its own: it
// stands in the received column in italics between angle quotes, is never
// rendered in hexadecimal and has no tag, so nothing takes it for a message.
// Once the bound has dropped old rows, row 0 is the notice saying how many.
//
// Rows are stored at once (rows()) but become rows of the model in one
// insertion per event-loop turn (publish), so that a flood of messages costs
// the views one update per turn instead of one per message.
class QAbstractEventDispatcher;

class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ReceivedColumn = 0, SentColumn = 1, TimeColumn = 2 };
    // True for the cell of a notice row.
    static constexpr int NoticeRole = Qt::UserRole + 1;
    // Milliseconds since the epoch; tests replace it.
    using Clock = std::function<qint64()>;

    explicit TrafficModel(QObject *parent = nullptr);

    // A row listed now. The bytes follow from the text as `bytes` says.
    void add(TrafficRow::Direction direction, TrafficRow::Link link, TrafficRow::Origin origin, const QString &text,
             TrafficStore::Bytes bytes);
    // A row listed now, with the bytes it crossed its link as (its time is ignored).
    void add(TrafficRow row);
    // Rows of the panel itself, their bytes the text's UTF-8.
    void addReceived(const QString &message);
    void addSent(const QString &command);
    void addNotice(const QString &text);
    void clear();

    // Renders every row in hexadecimal (true) or as plain text (false).
    void setHexMode(bool hex);
    // The time column, off at start.
    void setTimeColumnShown(bool shown);
    bool timeColumnShown() const { return m_timeColumn; }
    // The newest rows kept; 0 for no bound.
    void setMaxRows(qint64 maxRows);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Makes every stored row a row of the model now. Runs by itself once per
    // event-loop turn in which rows were added; a view calls it before painting.
    void publish();

    // Every row listed, also those not yet published: for saving and copying.
    const TrafficStore &rows() const { return m_store; }
    // The whole row shown at a model row (the dropped rows' notice at row 0
    // once rows were dropped). Model row n is rows().rowAt(n) while no rows
    // wait to be published.
    TrafficRow rowAt(int row) const;

    // What a cell shows: the text as listed, and whether it is a notice's
    // (italics). The view paints from this; data() answers from it too.
    struct Cell
    {
        QString text;
        bool notice = false;
    };
    Cell cell(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Rows first to last (rows() indices, equal to model rows at this moment)
    // were just published. Every row is announced once, in order, before the
    // bound or Clear can remove it: a log follows the list through this.
    void rowsListed(int first, int last);

private:
    void stored();
    void followEventLoop();
    void dropOldRows();
    TrafficRow droppedNotice() const;
    TrafficStore::Shown shownAt(int row) const;
    qint64 serialOfRow(int row) const { return m_store.firstSerial() + row - (m_noticeShown ? 1 : 0); }

    TrafficStore m_store;
    Clock m_clock;
    // Serial past the newest row that is a row of the model.
    qint64 m_publishedEnd = 0;
    bool m_publishPending = false;
    QPointer<QAbstractEventDispatcher> m_dispatcher;
    // The turn running now ends with the loop publishing, without a posted call.
    bool m_loopPublishes = false;
    bool m_noticeShown = false;
    // The count the notice row shows: it changes only after the removal is done.
    qint64 m_noticeDropped = 0;
    // Rows before this serial are shown in hexadecimal.
    qint64 m_hexEnd = 0;
    bool m_timeColumn = false;
};
