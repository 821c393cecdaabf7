// SPDX-License-Identifier: MIT
#include "traffic/TrafficStore.h"

#include "traffic/TrafficFilter.h"
#include "traffic/TrafficFilterIndex.h"

#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

// A row in 8 bytes (checked by the static_assert in the constructor): 4 for the time offset, 2 for
// the payload, 1 for the kind and 1 for the form.
struct TrafficStore::Packed
{
    // Single is a one-unit text; Empty is an empty text. Both need no kept bytes and a time within
    // the qint32 millisecond range of the chunk's base. Aside covers every other row, which lives
    // in the chunk's aside blocks.
    enum Form : quint8 { Single, Empty, Aside };
    // Milliseconds after the chunk's first row (rows kept aside keep their own time).
    qint32 offset;
    // The message's one UTF-16 unit, or the index of the row kept aside.
    quint16 payload;
    // Direction, link, origin and bytes, two bits each (origin one).
    quint8 kind;
    quint8 form;
};

// A row that does not fit the packed forms: its full time, its text and, when kept, its bytes.
struct TrafficStore::Aside
{
    qint64 time;
    QString text;
    QByteArray bytes;
};

// Rows kept aside live in blocks that never move once allocated, so that a
// reader on another thread can read them while rows are added.
struct TrafficStore::Chunk
{
    static constexpr int kAsideBlock = 256;

    // The block table has one slot per 256 rows of capacity, rounded up. For example, capacity
    // 1000 gives 4 slots. Each block is allocated only when addAside() first reaches it.
    explicit Chunk(int capacity, qint64 time)
        : baseTime(time), rows(new Packed[size_t(capacity)]),
          asideBlocks(new std::unique_ptr<Aside[]>[size_t((capacity + kAsideBlock - 1) / kAsideBlock)])
    {}
    // Aside index 300 is in block 1, slot 44.
    const Aside &aside(int i) const { return asideBlocks[size_t(i / kAsideBlock)][size_t(i % kAsideBlock)]; }
    // Fills the next aside slot, allocating its block on first use. asideCount stays below the
    // chunk's capacity because a chunk never takes more rows than that.
    Aside &addAside()
    {
        std::unique_ptr<Aside[]> &block = asideBlocks[size_t(asideCount / kAsideBlock)];
        if (!block)
            block.reset(new Aside[kAsideBlock]);
        return block[size_t(asideCount++ % kAsideBlock)];
    }

    qint64 baseTime;
    // Left uninitialised: the system commits the pages as rows fill them.
    std::unique_ptr<Packed[]> rows;
    int count = 0;
    std::unique_ptr<std::unique_ptr<Aside[]>[]> asideBlocks;
    int asideCount = 0;
    // The estimated cost of this chunk's aside rows. It is subtracted from the store's total when
    // the chunk is dropped.
    qint64 asideBytes = 0;
};

namespace {

quint8 packKind(TrafficRow::Direction direction, TrafficRow::Link link, TrafficRow::Origin origin,
                TrafficStore::Bytes bytes)
{
    // Bits 0-1 hold the direction, 2-3 the link, 4 the origin and 5-6 the bytes form. For example,
    // Sent (1) over Serial (2) sets the low bits to 1 | 2 << 2 = 9.
    return quint8(quint8(direction) | quint8(link) << 2 | quint8(origin) << 4 | quint8(bytes) << 5);
}

TrafficRow::Direction directionOf(quint8 kind)
{
    return TrafficRow::Direction(kind & 3);
}

TrafficRow::Link linkOf(quint8 kind)
{
    return TrafficRow::Link(kind >> 2 & 3);
}

TrafficRow::Origin originOf(quint8 kind)
{
    return TrafficRow::Origin(kind >> 4 & 1);
}

TrafficStore::Bytes bytesOf(quint8 kind)
{
    return TrafficStore::Bytes(kind >> 5 & 3);
}

// Nearly every row holds one of these: the rows share the strings.
const QString &singleCharacter(char16_t c)
{
    // Built once on the first call. Every Single row below 256 returns one of these shared strings
    // instead of making its own.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (char16_t i = 0; i < 256; ++i)
            t[i] = QString(QChar(i));
        return t;
    }();
    static const QString none;
    // Units of 256 and above give an empty string here; textOfSingle builds a new string for them.
    return c < 256 ? texts[c] : none;
}

QString textOfSingle(char16_t c)
{
    return c < 256 ? singleCharacter(c) : QString(QChar(c));
}

bool isLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
}

// Rebuilds the bytes of a row that did not keep them by encoding its text. None and Kept give an
// empty array; rowAtSerial reads Kept bytes from the aside row.
QByteArray bytesFromText(const QString &text, TrafficStore::Bytes bytes)
{
    switch (bytes) {
    case TrafficStore::Bytes::Latin1:
        return text.toLatin1();
    case TrafficStore::Bytes::Utf8:
        return text.toUtf8();
    case TrafficStore::Bytes::None:
    case TrafficStore::Bytes::Kept:
        break;
    }
    return {};
}

// What a row kept aside costs beyond its text and bytes, about.
constexpr qint64 kAsideOverhead = 64;

// For example, 10 UTF-16 units and 10 bytes cost 64 + 20 + 10 = 94.
qint64 asideCost(const QString &text, const QByteArray &bytes)
{
    return kAsideOverhead + text.size() * qint64(sizeof(QChar)) + bytes.size();
}

} // namespace

// The chunk size is clamped to 1..kMaxChunkRows and rounded down to a power of two, so a row index
// splits into a shift and a mask. For example, 5000 becomes 4096 when the maximum allows it.
TrafficStore::TrafficStore(int chunkRows)
    : m_largestChunkRows(int(std::bit_floor(unsigned(std::clamp(chunkRows, 1, kMaxChunkRows))))),
      m_chunkRows(m_largestChunkRows)
{
    static_assert(sizeof(Packed) == 8, "a row must stay 8 bytes");
    setMaxRows(kDefaultMaxRows);
}

TrafficStore::~TrafficStore() = default;

void TrafficStore::setMaxRows(qint64 maxRows)
{
    m_maxRows = std::max<qint64>(0, maxRows);
    // A negative bound counts as 0. Even "no bound" is capped at kRowCeiling.
    m_effectiveMax = m_maxRows == 0 ? kRowCeiling : std::min(m_maxRows, kRowCeiling);
}

// Called only when no chunk exists, so every chunk in the store has the same power-of-two size, as
// packedAt's shift and mask require. For example, a bound of 100,000 gives an eighth of 12,500,
// rounded down to 8192.
void TrafficStore::startChunks()
{
    // A bound of N drops at most N/8 rows at a time.
    const qint64 eighth = std::max<qint64>(1, m_effectiveMax / 8);
    m_chunkRows = int(std::min<qint64>(m_largestChunkRows, qint64(std::bit_floor(quint64(eighth)))));
    m_chunkShift = std::countr_zero(unsigned(m_chunkRows));
}

TrafficStore::Chunk &TrafficStore::chunkForAppend(qint64 time)
{
    if (m_chunks.empty())
        startChunks();
    // A chunk's base time is the time of its first row.
    if (m_chunks.empty() || m_chunks.back()->count == m_chunkRows)
        m_chunks.push_back(std::make_shared<Chunk>(m_chunkRows, time));
    return *m_chunks.back();
}

void TrafficStore::append(qint64 time, TrafficRow::Direction direction, TrafficRow::Link link,
                          TrafficRow::Origin origin, const QString &text, Bytes bytes)
{
    // Bytes to keep come with the row (the other append).
    if (bytes == Bytes::Kept)
        bytes = Bytes::None;
    store(time, packKind(direction, link, origin, bytes), text, nullptr);
}

void TrafficStore::append(const TrafficRow &row)
{
    // Both empty → Utf8; a notice without bytes → None; bytes equal to the text's Latin-1 →
    // Latin1; bytes equal to its UTF-8 → Utf8; anything else is Kept and stored aside. For
    // example, "é" with byte E9 is Latin1, and with C3 A9 it is Utf8.
    Bytes bytes = Bytes::Kept;
    if (row.bytes.isEmpty() && row.text.isEmpty())
        bytes = Bytes::Utf8;
    else if (row.bytes.isEmpty() && row.direction == TrafficRow::Direction::Notice)
        bytes = Bytes::None;
    else if (row.text.size() == row.bytes.size() && isLatin1(row.text) && row.bytes == row.text.toLatin1())
        bytes = Bytes::Latin1;
    else if (row.bytes == row.text.toUtf8())
        bytes = Bytes::Utf8;
    store(row.time, packKind(row.direction, row.link, row.origin, bytes), row.text,
          bytes == Bytes::Kept ? &row.bytes : nullptr);
}

void TrafficStore::store(qint64 time, quint8 kind, const QString &text, const QByteArray *keptBytes)
{
    Chunk &chunk = chunkForAppend(time);
    Packed &row = chunk.rows[size_t(chunk.count)];
    row.kind = kind;
    const qint64 offset = time - chunk.baseTime;
    // Compact forms hold the time as a qint32 millisecond offset from the chunk's base. A row
    // further away keeps its full time aside.
    const bool nearTime = offset >= std::numeric_limits<qint32>::min() && offset <= std::numeric_limits<qint32>::max();
    if (nearTime && !keptBytes && text.size() == 1) {
        row.offset = qint32(offset);
        row.payload = text.front().unicode();
        row.form = Packed::Single;
    } else if (nearTime && !keptBytes && text.isEmpty()) {
        row.offset = qint32(offset);
        row.payload = 0;
        row.form = Packed::Empty;
    } else {
        row.offset = 0;
        // The payload takes the aside index before addAside() advances the count.
        row.payload = quint16(chunk.asideCount);
        row.form = Packed::Aside;
        Aside &aside = chunk.addAside();
        aside = Aside{time, text, keptBytes ? *keptBytes : QByteArray()};
        const qint64 cost = asideCost(aside.text, aside.bytes);
        chunk.asideBytes += cost;
        m_asideBytes += cost;
    }
    ++chunk.count;
    // Appending never drops rows; dropOldestChunks does that separately.
    ++m_held;
}

void TrafficStore::clear()
{
    // The first serial moves to the old end, so serials are never reused and a reader sees the
    // cleared rows as gone. m_dropped is reset, so no dropped-rows notice follows.
    m_firstSerial = endSerial();
    m_chunks.clear();
    m_held = 0;
    m_dropped = 0;
    m_asideBytes = 0;
}

// Counts the oldest whole chunks that must go for both the row bound and the aside-bytes bound to
// hold; the newest chunk is never counted. For example, with 8192-row chunks, a bound of 100,000
// and 100,500 rows held, one chunk goes and 92,308 rows remain.
qint64 TrafficStore::rowsOverBound() const
{
    qint64 held = m_held;
    qint64 aside = m_asideBytes;
    qint64 rows = 0;
    for (auto chunk = m_chunks.begin(); chunk != m_chunks.end(); ++chunk) {
        if (std::next(chunk) == m_chunks.end() || (held <= m_effectiveMax && aside <= m_maxAsideBytes))
            break;
        held -= (*chunk)->count;
        aside -= (*chunk)->asideBytes;
        rows += (*chunk)->count;
    }
    return rows;
}

void TrafficStore::dropOldestChunks()
{
    qint64 rows = rowsOverBound();
    if (rows == 0)
        return;
    m_dropped += rows;
    // The time of the last row dropped is read before its chunk is released; the notice row
    // carries it.
    m_lastDropTime = shownAtSerial(m_firstSerial + rows - 1).time;
    m_firstSerial += rows;
    m_held -= rows;
    // `rows` is a sum of whole chunk counts, so the loop ends at exactly zero.
    while (rows > 0) {
        rows -= m_chunks.front()->count;
        m_asideBytes -= m_chunks.front()->asideBytes;
        m_chunks.pop_front();
    }
}

// Chunks are dropped whole and all have the same size, so the first chunk starts at m_firstSerial.
// The shift picks the chunk and the mask picks the row within it.
const TrafficStore::Packed &TrafficStore::packedAt(qint64 serial, const Chunk **chunk) const
{
    Q_ASSERT(serial >= m_firstSerial && serial < endSerial());
    const qint64 index = serial - m_firstSerial;
    *chunk = m_chunks[size_t(index >> m_chunkShift)].get();
    return (*chunk)->rows[size_t(index & (m_chunkRows - 1))];
}

TrafficStore::Shown TrafficStore::shownAtSerial(qint64 serial) const
{
    const Chunk *chunk = nullptr;
    const Packed &packed = packedAt(serial, &chunk);
    Shown shown;
    shown.direction = directionOf(packed.kind);
    shown.link = linkOf(packed.kind);
    shown.origin = originOf(packed.kind);
    switch (packed.form) {
    case Packed::Single:
        shown.time = chunk->baseTime + packed.offset;
        shown.text = textOfSingle(packed.payload);
        break;
    case Packed::Empty:
        shown.time = chunk->baseTime + packed.offset;
        break;
    default: {
        const Aside &aside = chunk->aside(packed.payload);
        shown.time = aside.time;
        shown.text = aside.text;
        break;
    }
    }
    return shown;
}

TrafficRow TrafficStore::rowAtSerial(qint64 serial) const
{
    const Chunk *chunk = nullptr;
    const Packed &packed = packedAt(serial, &chunk);
    Shown shown = shownAtSerial(serial);
    TrafficRow row;
    row.time = shown.time;
    row.direction = shown.direction;
    row.link = shown.link;
    row.origin = shown.origin;
    row.text = std::move(shown.text);
    const Bytes bytes = bytesOf(packed.kind);
    // Kept bytes come from the aside row; other rows get bytes re-encoded from their text.
    row.bytes = bytes == Bytes::Kept ? chunk->aside(packed.payload).bytes : bytesFromText(row.text, bytes);
    return row;
}

QString TrafficStore::droppedNoticeText(qint64 dropped)
{
    return QStringLiteral("%1 older rows dropped").arg(dropped);
}

TrafficRow TrafficStore::droppedNotice() const
{
    TrafficRow row;
    row.time = m_lastDropTime;
    row.direction = TrafficRow::Direction::Notice;
    row.link = TrafficRow::Link::Panel;
    row.origin = TrafficRow::Origin::Auto;
    row.text = droppedNoticeText(m_dropped);
    return row;
}

TrafficRow TrafficStore::rowAt(qint64 index) const
{
    // Once rows were dropped, index 0 is the dropped-rows notice and the stored rows start at
    // index 1.
    if (m_dropped > 0) {
        if (index == 0)
            return droppedNotice();
        --index;
    }
    return rowAtSerial(m_firstSerial + index);
}

namespace {

// Whether a stored row passes; the common rows are decided from their kind
// and their one character, without a string.
template <class Chunk, class Packed> bool passes(const Chunk &chunk, const Packed &packed, const TrafficMatch &match)
{
    // Single and Empty rows are decided from the kind and the unit without building a QString;
    // only Aside rows read their text.
    const TrafficRow::Direction direction = directionOf(packed.kind);
    const TrafficRow::Link link = linkOf(packed.kind);
    switch (packed.form) {
    case Packed::Single:
        return match.admitsSingle(direction, link, packed.payload);
    case Packed::Empty:
        return match.admitsEmpty(direction, link);
    default:
        return match.admits(direction, link, chunk.aside(packed.payload).text);
    }
}

// Rows between two looks at the cancel flag.
constexpr qint64 kCancelCheck = 4096;

} // namespace

bool TrafficStore::matches(qint64 serial, const TrafficMatch &match) const
{
    // A match that takes every row needs no row lookup.
    if (match.everyRow())
        return true;
    const Chunk *chunk = nullptr;
    const Packed &packed = packedAt(serial, &chunk);
    return passes(*chunk, packed, match);
}

// The copied shared_ptrs keep the chunks alive after the store drops or clears them. The end is
// clamped into the rows held now, so later appends lie outside the snapshot.
TrafficStore::Snapshot TrafficStore::snapshot(qint64 end) const
{
    Snapshot snapshot;
    snapshot.m_first = m_firstSerial;
    snapshot.m_end = std::clamp(end, m_firstSerial, endSerial());
    snapshot.m_chunkShift = m_chunkShift;
    snapshot.m_chunkRows = m_chunkRows;
    snapshot.m_chunks.assign(m_chunks.begin(), m_chunks.end());
    return snapshot;
}

qint64 TrafficStore::Snapshot::find(const TrafficMatch &match, qint64 from, qint64 to, Progress *progress) const
{
    // The search runs downward when `to` is below `from`, and `to` itself is never visited. For
    // example, from 10 to 3 checks 10 down to 4.
    const bool down = to < from;
    const qint64 step = down ? -1 : 1;
    // Serials outside the snapshot are passed over.
    if (!down) {
        from = std::max(from, m_first);
        to = std::min(to, m_end);
    } else {
        // Downward, `from` is clamped to the last row and `to` to one before the first.
        from = std::min(from, m_end - 1);
        to = std::max(to, m_first - 1);
    }
    qint64 counted = 0;
    for (qint64 serial = from; down ? serial > to : serial < to;) {
        const qint64 index = serial - m_first;
        const Chunk &chunk = *m_chunks[size_t(index >> m_chunkShift)];
        // The rows of this chunk on the way.
        const qint64 inChunk = index & (m_chunkRows - 1);
        const qint64 chunkStart = serial - inChunk;
        // The inner loop stops at `to` or at the chunk's edge, whichever comes first. For example,
        // with 4096-row chunks starting at serial 0, upward from 5000 stops by 8192.
        const qint64 stop = down ? std::max(to, chunkStart - 1) : std::min(to, chunkStart + m_chunkRows);
        for (; serial != stop; serial += step) {
            if (passes(chunk, chunk.rows[size_t(serial - chunkStart)], match))
                return serial;
            // After each 4096 rows, progress advances and the cancel flag is read; a cancelled
            // search returns -1, as for no match.
            if (progress && ++counted % kCancelCheck == 0) {
                progress->rows.fetch_add(kCancelCheck, std::memory_order_relaxed);
                if (progress->cancelled.load(std::memory_order_relaxed))
                    return -1;
            }
        }
    }
    return -1;
}

bool TrafficStore::Snapshot::collect(const TrafficMatch &match, qint64 from, qint64 to, TrafficFilterIndex &index,
                                     Progress *progress) const
{
    // Collects upward only, so serials enter the index in ascending order.
    from = std::max(from, m_first);
    to = std::min(to, m_end);
    for (qint64 serial = from; serial < to;) {
        const qint64 at = serial - m_first;
        const Chunk &chunk = *m_chunks[size_t(at >> m_chunkShift)];
        const qint64 chunkStart = serial - (at & (m_chunkRows - 1));
        const qint64 stop = std::min(to, chunkStart + m_chunkRows);
        if (match.everyRow()) {
            for (; serial < stop; ++serial)
                index.append(serial);
        } else {
            for (; serial < stop; ++serial) {
                if (passes(chunk, chunk.rows[size_t(serial - chunkStart)], match))
                    index.append(serial);
            }
        }
        if (progress) {
            // Progress is the rows done since `from`, stored once per chunk. Cancelling returns
            // false and leaves the index partly filled.
            progress->rows.store(serial - from, std::memory_order_relaxed);
            if (progress->cancelled.load(std::memory_order_relaxed))
                return false;
        }
    }
    return true;
}
