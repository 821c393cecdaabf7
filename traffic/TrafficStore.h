// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class TrafficFilterIndex;
class TrafficMatch;

// The traffic list's rows, held for hours: fixed-size chunks of 8-byte rows that
// are filled once and never moved, so the history is never copied as it grows
// and dropping the oldest rows frees whole chunks. A row keeps its time as an
// offset from its chunk's first row, its kind in one byte and a one-character
// message (nearly every message) in place; anything longer, and a time too far
// from its chunk's, is kept aside in the chunk.
//
// A message's bytes are not kept when they follow from its text (each
// character one byte, or UTF-8), which is how both links write and nearly
// always how they read.
//
// The list keeps at most maxRows() message rows (but always its newest chunk),
// and at most about maxAsideBytes of long messages. Outgrowing them is the
// owner's to act on (overBound, dropOldestChunks), so that a model can announce
// the removal before it happens. Once rows have been dropped, rowAt(0) is one
// notice row saying how many.
//
// The store belongs to the window's thread. Finding and filtering read it on
// a thread of their own through a Snapshot: the chunks it holds stay alive
// while the snapshot does, and the rows in them never change once stored.
class TrafficStore : public TrafficRows
{
    struct Packed;
    struct Aside;
    struct Chunk;

public:
    // How the message's bytes follow from its text.
    enum class Bytes : quint8 {
        None,   // no bytes: a notice
        Latin1, // each character one byte: the serial link, a local line that is not UTF-8
        Utf8,   // the local link's lines
        Kept,   // as given, kept aside
    };

    static constexpr int kMaxChunkRows = 1 << 16;
    static constexpr qint64 kDefaultMaxRows = 50'000'000;
    // The most rows any bound allows (0, "no bound", included): a list's rows
    // are counted in an int.
    static constexpr qint64 kRowCeiling = (qint64(1) << 31) - 2 * kMaxChunkRows;
    // Text kept aside beyond this drops the oldest chunks too, so that a
    // stream of huge messages cannot fill the memory within the row bound.
    static constexpr qint64 kDefaultMaxAsideBytes = qint64(1) << 30;

    // chunkRows (a power of two up to kMaxChunkRows) is the largest chunk;
    // tests use small ones to cross chunk boundaries.
    explicit TrafficStore(int chunkRows = kMaxChunkRows);
    ~TrafficStore() override;
    TrafficStore(const TrafficStore &) = delete;
    TrafficStore &operator=(const TrafficStore &) = delete;

    void append(qint64 time, TrafficRow::Direction direction, TrafficRow::Link link, TrafficRow::Origin origin,
                const QString &text, Bytes bytes);
    // Keeps row.bytes only where they do not follow from the text.
    void append(const TrafficRow &row);
    // Removes every row, the dropped rows' notice too.
    void clear();

    // 0 means no bound (up to kRowCeiling). Chunks are sized for the bound
    // when the first row is stored, so that a small bound loses little at a
    // time: a bound of N drops chunks of at most N/8 rows.
    void setMaxRows(qint64 maxRows);
    qint64 maxRows() const { return m_maxRows; }
    void setMaxAsideBytes(qint64 bytes) { m_maxAsideBytes = bytes; }

    // True when the oldest chunks have to go to respect the bounds.
    // The newest chunk always stays: a bound lowered below one chunk's rows
    // while rows are held keeps the newest of them.
    bool overBound() const
    {
        return (m_held > m_effectiveMax || m_asideBytes > m_maxAsideBytes) && m_chunks.size() > 1;
    }
    // The message rows that dropOldestChunks() would remove now.
    qint64 rowsOverBound() const;
    // Drops whole chunks, oldest first, until the bounds hold again. The
    // notice's time is the newest dropped row's, so the rows keep their order
    // of time.
    void dropOldestChunks();

    // Message rows held (notices from the links included, the dropped rows'
    // notice not).
    qint64 heldRows() const { return m_held; }
    // Rows dropped by the bound since the list was last cleared.
    qint64 droppedRows() const { return m_dropped; }
    int chunkRows() const { return m_chunkRows; }
    qint64 asideBytes() const { return m_asideBytes; }

    // Every row ever stored has a serial number, counted from 0 and never
    // reused, not even after clear(): a reader that works across event-loop
    // turns (a save, a log) keeps its place by serial while old rows go.
    qint64 firstSerial() const override { return m_firstSerial; }
    qint64 endSerial() const override { return m_firstSerial + m_held; }
    TrafficRow rowAtSerial(qint64 serial) const override;

    // The message row with this serial, without its bytes: what a list shows.
    // The text is shared with the store, so a long message is not copied.
    struct Shown
    {
        qint64 time = 0;
        TrafficRow::Direction direction = TrafficRow::Direction::Received;
        TrafficRow::Link link = TrafficRow::Link::Panel;
        TrafficRow::Origin origin = TrafficRow::Origin::Auto;
        QString text;
    };
    Shown shownAtSerial(qint64 serial) const;
    // Whether the message row with this serial passes.
    bool matches(qint64 serial, const TrafficMatch &match) const;
    // The notice row that stands for the dropped rows.
    TrafficRow droppedNotice() const;
    static QString droppedNoticeText(qint64 dropped);

    // TrafficRows: the dropped rows' notice first (once rows were dropped),
    // then the message rows, oldest first.
    qint64 rowTotal() const override { return m_held + (m_dropped > 0 ? 1 : 0); }
    TrafficRow rowAt(qint64 index) const override;

    // The rows held at one moment, for reading on another thread.
    class Snapshot
    {
    public:
        Snapshot() = default;
        qint64 firstSerial() const { return m_first; }
        qint64 endSerial() const { return m_end; }
        // How far a scan has come, in rows, and a flag that stops it.
        struct Progress
        {
            std::atomic<qint64> rows{0};
            std::atomic<bool> cancelled{false};
        };
        // The first serial from `from` towards `to` (`to` excluded; down
        // when `to` is smaller) whose row passes, or -1.
        qint64 find(const TrafficMatch &match, qint64 from, qint64 to, Progress *progress = nullptr) const;
        // Appends the serials of every row from `from` to `to` that passes;
        // false when cancelled.
        bool collect(const TrafficMatch &match, qint64 from, qint64 to, TrafficFilterIndex &index,
                     Progress *progress = nullptr) const;

    private:
        friend class TrafficStore;
        std::vector<std::shared_ptr<const Chunk>> m_chunks;
        qint64 m_first = 0;
        qint64 m_end = 0;
        int m_chunkShift = 0;
        int m_chunkRows = 1;
    };
    // The rows with serials up to `end` (at most endSerial()).
    Snapshot snapshot(qint64 end) const;

private:
    const Packed &packedAt(qint64 serial, const Chunk **chunk) const;
    void store(qint64 time, quint8 kind, const QString &text, const QByteArray *keptBytes);
    Chunk &chunkForAppend(qint64 time);
    void startChunks();

    int m_largestChunkRows;
    int m_chunkRows;
    int m_chunkShift = 0;
    std::deque<std::shared_ptr<Chunk>> m_chunks;
    qint64 m_held = 0;
    qint64 m_firstSerial = 0;
    qint64 m_dropped = 0;
    qint64 m_lastDropTime = 0;
    qint64 m_maxRows = kDefaultMaxRows;
    qint64 m_effectiveMax = kDefaultMaxRows;
    qint64 m_asideBytes = 0;
    qint64 m_maxAsideBytes = kDefaultMaxAsideBytes;
};
