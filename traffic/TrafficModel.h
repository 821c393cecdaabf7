// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficFilter.h"
#include "traffic/TrafficFilterIndex.h"
#include "traffic/TrafficStore.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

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
//
// A filter makes the model's rows the rows of the store that pass it: a view
// of the store through a TrafficFilterIndex, not a copy. Switching a filter
// reads the whole store on a thread of its own (TrafficScan) while the model
// goes on showing what it showed; rows published while a filter is on are
// filtered as they come.
class QAbstractEventDispatcher;
class TrafficScan;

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
    bool hexMode() const { return m_hexMode; }
    // The time column, off at start.
    void setTimeColumnShown(bool shown);
    bool timeColumnShown() const { return m_timeColumn; }
    // The newest rows kept; 0 for no bound.
    void setMaxRows(qint64 maxRows);

    // The rows shown. The filter takes effect once the store has been read
    // (filterChanged); a filter that asks for the find term uses the term
    // last given to setTerm.
    void setFilter(const TrafficFilter &filter);
    void setTerm(const TrafficTerm &term);
    // The filter asked for last, and the one the rows follow now.
    TrafficFilter filter() const { return m_wanted; }
    TrafficFilter shownFilter() const { return m_shownFilter; }
    TrafficTerm shownTerm() const { return m_shownTerm; }
    bool isFiltering() const;
    // How far reading the store for the filter asked for has come, 0 to
    // 100; -1 until it has taken long enough to say.
    int filterPercent() const { return m_filterPercent; }
    // Finding looks among the rows shown: those that pass this and hold the term.
    TrafficMatch findMatch(const TrafficTerm &term) const;
    // The rows published, for reading on another thread.
    TrafficStore::Snapshot snapshot();

    // A row's serial number in the store, and the model row of a serial
    // (-1 when it is not shown); the dropped rows' notice has none (-1).
    qint64 serialOfRow(int row) const;
    int rowOfSerial(qint64 serial) const;
    // The rows shown, published or not: what Copy, Copy all and Save take.
    // Model row n is row n. Its serials change when the filter does, so
    // that a save under way does not mix the rows of two filters.
    const TrafficRows &shownRows() const { return m_shownRows; }
    // Bytes the filter's index holds: 4 a shown row.
    qint64 filterBytes() const { return m_index ? m_index->bytes() : 0; }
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
    // The row's message is shown in hex: hex mode holds for the rows listed
    // before it was switched on, not for those that come after.
    bool shownAsHex(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Rows first to last (rows() indices) were just published. Every row is
    // announced once, in order, before the bound or Clear can remove it: a
    // log follows the list through this.
    void rowsListed(int first, int last);
    // The rows shown now follow another filter (the model was reset).
    void filterChanged();
    // Reading the store for a filter has taken a while: how far it has come.
    void filterProgress(int percent);
    void hexModeChanged(bool hex);

private:
    class ShownRows : public TrafficRows
    {
    public:
        explicit ShownRows(const TrafficModel &model) : m_model(model) {}
        qint64 rowTotal() const override;
        TrafficRow rowAt(qint64 index) const override;
        qint64 firstSerial() const override;
        qint64 endSerial() const override;
        TrafficRow rowAtSerial(qint64 serial) const override;

    private:
        const TrafficModel &m_model;
    };
    void startFilter();
    void filterRead();
    bool noticeAdmitted() const;
    int noticeRows() const { return m_noticeShown ? 1 : 0; }
    qint64 indexedRows() const;

    void stored();
    void followEventLoop();
    void dropOldRows();
    TrafficRow droppedNotice() const;
    TrafficStore::Shown shownAt(int row) const;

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
    bool m_hexMode = false;
    int m_filterPercent = 0;

    // The filter asked for, and the one shown with its index (none: every row).
    TrafficFilter m_wanted;
    TrafficTerm m_term;
    TrafficFilter m_shownFilter;
    TrafficTerm m_shownTerm;
    TrafficMatch m_match;
    std::unique_ptr<TrafficFilterIndex> m_index;
    // The serials a turn adds to the index, before they are announced.
    std::vector<qint64> m_staged;
    // The index being built from the store, up to the serial it was asked to.
    TrafficScan *m_scan = nullptr;
    std::shared_ptr<TrafficFilterIndex> m_building;
    TrafficFilter m_buildingFilter;
    TrafficTerm m_buildingTerm;
    qint64 m_buildingFirst = 0;
    qint64 m_buildingEnd = 0;
    // Shown rows' serials: the store's or the index's, moved past those of
    // the filter before.
    qint64 m_shownSerialOffset = 0;
    qint64 m_indexDropped = 0;
    ShownRows m_shownRows{*this};
};
