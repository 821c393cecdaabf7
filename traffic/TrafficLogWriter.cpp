// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogWriter.h"

#include "traffic/TrafficLogFormat.h"

#include <QDateTime>
#include <QSaveFile>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The writer wakes before its period when this many rows wait, so that a
// flood is written in pieces rather than held.
constexpr qsizetype kWakeRows = 64 * 1024;
// Formatted lines go to the file in pieces of about this size.
constexpr qsizetype kWriteChunk = 1024 * 1024;
// The destructor's wait for the last rows.
constexpr std::chrono::milliseconds kClosingWait{3000};
// How often a log waiting for room on a full disk tries again.
constexpr std::chrono::milliseconds kRoomRetry{1000};
// Changes of the file kept for takeChanges(); more are not told.
constexpr qsizetype kMostChanges = 64;

// Empties a buffer of waiting rows; one that held a flood (or rows piled up
// behind a stalled file) gives its memory back, so that the writer keeps no
// more than a steady stream needs for the rest of the session.
template<typename T>
void emptyBuffer(std::vector<T> &rows)
{
    if (rows.capacity() > size_t(2 * kWakeRows))
        std::vector<T>().swap(rows);
    else
        rows.clear();
}

qint64 weight(const TrafficRow &row)
{
    return 64 + row.bytes.size() + 2 * row.text.size();
}

// A row waiting to be written. A short message (nearly every one) is copied
// in place: holding the row's shared text would cost an atomic count on
// either thread for each row, on a count both threads keep touching.
struct Pending
{
    static constexpr qsizetype kInline = 8;
    qint64 time;
    // Into the long rows, or -1 for a message kept in place.
    qint32 longRow;
    TrafficRow::Direction direction;
    TrafficRow::Link link;
    TrafficRow::Origin origin;
    quint8 byteCount;
    quint8 textLength;
    char bytes[kInline];
    char16_t text[kInline];
};

void pend(std::vector<Pending> &rows, std::vector<TrafficRow> &longRows, const TrafficRow &row)
{
    Pending &p = rows.emplace_back();
    p.time = row.time;
    p.direction = row.direction;
    p.link = row.link;
    p.origin = row.origin;
    if (row.bytes.size() <= Pending::kInline && row.text.size() <= Pending::kInline) {
        p.longRow = -1;
        p.byteCount = quint8(row.bytes.size());
        p.textLength = quint8(row.text.size());
        memcpy(p.bytes, row.bytes.constData(), size_t(row.bytes.size()));
        memcpy(p.text, row.text.constData(), size_t(row.text.size()) * sizeof(char16_t));
    } else {
        p.longRow = qint32(longRows.size());
        longRows.push_back(row);
    }
}

// Where the writer's thread puts the formatted rows: the log it appends to
// (a new file once past its bound), the file it replaces once complete, or
// memory. The first failure ends all writing and is kept; a log's full disk
// only holds it until there is room.
class Output
{
public:
    using Target = TrafficLogWriter::Target;

    Output(const QString &path, Target target, const TrafficLogWriter::Options &options, QByteArray &memory,
           qsizetype maxMemoryBytes)
        : m_target(target), m_options(options), m_memory(memory), m_maxMemoryBytes(maxMemoryBytes)
    {
        if (target == Target::Append) {
            m_log = std::make_unique<TrafficLogFile>(path, options.keepFiles, options.forbidden);
            if (m_log->open()) {
                // The comment line of a new file at once, not with its first row.
                write({});
            } else {
                m_failure = m_log->error();
                m_refused = m_log->refused();
                m_log.reset();
            }
        } else if (target == Target::Replace) {
            m_saved = std::make_unique<QSaveFile>(path);
            if (m_saved->open(QIODevice::WriteOnly)) {
                if (m_saved->write(TrafficLogWriter::kHeader) != TrafficLogWriter::kHeader.size())
                    m_failure = m_saved->errorString();
            } else {
                m_failure = m_saved->errorString();
                m_saved.reset();
            }
        }
    }

    const QString &failure() const { return m_failure; }
    // Refused before anything was written: a path the program keeps for itself.
    bool refused() const { return m_refused; }
    // A log on a full disk: what is formatted waits, and no more is formatted.
    bool waitingForRoom() const { return m_log && m_log->waitingForRoom(); }

    // A log deleted, renamed or emptied under the program is followed.
    void follow()
    {
        if (m_log && m_failure.isEmpty() && m_log->follow() == TrafficLogFile::Written::Failed)
            m_failure = m_log->error();
    }

    // Writes what is formatted in `out` once there is enough of it, or all
    // of it, and takes out what went.
    void put(QByteArray &out, bool all)
    {
        if (out.isEmpty() || (!all && out.size() < kWriteChunk))
            return;
        const qsizetype done = write(QByteArrayView(out));
        if (done == out.size())
            out.resize(0);
        else
            out.remove(0, done);
    }

    // Waiting for room: tries again what waits (if only the comment line, that).
    void retry(QByteArray &out)
    {
        if (out.isEmpty())
            write({});
        else
            put(out, true);
    }

    // A log past its bound starts a new file between two rows: the row just
    // formatted into `out` (from `before` on) goes to the new one. A row
    // larger than the bound fills a file of its own. On a full disk the new
    // file waits, and the file gets the rows that waited.
    void bound(QByteArray &out, qsizetype before)
    {
        if (!m_log || m_options.maxBytes <= 0 || m_log->size() + out.size() <= m_options.maxBytes ||
            m_log->size() + before <= TrafficLogWriter::kHeader.size())
            return;
        const qsizetype done = write(QByteArrayView(out.constData(), before));
        out.remove(0, done);
        if (done < before || !m_failure.isEmpty())
            return;
        if (!m_log->startNew())
            m_failure = QStringLiteral("a new file could not be started: ") + m_log->error();
        else
            write({});
    }

    std::vector<TrafficLogWriter::Change> takeChanges()
    {
        std::vector<TrafficLogWriter::Change> changes;
        if (m_log) {
            for (const TrafficLogFile::Event event : m_log->takeEvents())
                changes.push_back({event, event == TrafficLogFile::Event::NoRoom ? m_log->reason() : QString()});
        }
        return changes;
    }

    // The last bytes to the disk; a replaced file put in place only when
    // complete, and never when cancelled.
    void finish(bool cancelled)
    {
        if (m_log) {
            // Rows still waiting for room when the program ends are not written.
            if (m_failure.isEmpty() && m_log->waitingForRoom())
                m_failure = m_log->reason();
            if (!m_log->close() && m_failure.isEmpty())
                m_failure = m_log->error();
            m_log.reset();
        }
        if (!m_saved)
            return;
        if (cancelled) {
            m_saved->cancelWriting();
        } else {
            // A commit after a failed last flush would put a shortened file in
            // place: the flush is checked first.
            if (m_failure.isEmpty() && !m_saved->flush())
                m_failure = m_saved->errorString();
            if (!m_failure.isEmpty())
                m_saved->cancelWriting();
            else if (!m_saved->commit())
                m_failure = m_saved->errorString();
        }
        m_saved.reset();
    }

private:
    // How much of `part` went: all of it, or on a full disk the whole rows
    // that did.
    qsizetype write(QByteArrayView part)
    {
        if (!m_failure.isEmpty())
            return 0;
        if (m_log) {
            qsizetype done = 0;
            if (m_log->write(part, &done) == TrafficLogFile::Written::Failed)
                m_failure = m_log->error();
            return done;
        }
        if (part.isEmpty())
            return 0;
        if (m_target == Target::Memory) {
            if (m_memory.size() + part.size() > m_maxMemoryBytes) {
                m_failure = QStringLiteral("more than %1 MB of text, use Save traffic as...")
                                .arg(m_maxMemoryBytes / (1024 * 1024));
                return 0;
            }
            m_memory += part;
        } else if (m_saved && m_saved->write(part.data(), part.size()) != part.size()) {
            m_failure = m_saved->errorString();
            return 0;
        }
        return part.size();
    }

    Target m_target;
    const TrafficLogWriter::Options &m_options;
    QByteArray &m_memory;
    qsizetype m_maxMemoryBytes;
    std::unique_ptr<TrafficLogFile> m_log;
    std::unique_ptr<QSaveFile> m_saved;
    QString m_failure;
    bool m_refused = false;
};

// Rows taken from those handed over, formatted and written in turn; on a
// full disk the rest of them waits here.
struct Batch
{
    std::vector<Pending> rows;
    std::vector<TrafficRow> longRows;
    size_t next = 0;
    // Rows not taken before these, for the notice after them.
    qint64 lost = 0;

    bool formatted() const { return next == rows.size() && lost == 0; }
};

// Formats the batch's rows into `out` and writes them, as far as the file
// takes them; true once every row of it is in the file.
bool writeBatch(Batch &batch, QByteArray &out, Output &output, TrafficLogFormat &format)
{
    while (batch.next < batch.rows.size() && !output.waitingForRoom() && output.failure().isEmpty()) {
        const Pending &p = batch.rows[batch.next++];
        const qsizetype before = out.size();
        if (p.longRow >= 0)
            format.appendLine(out, batch.longRows[size_t(p.longRow)]);
        else
            format.appendLine(out, p.time, p.direction, p.link, p.origin, QByteArrayView(p.bytes, p.byteCount),
                              QStringView(p.text, p.textLength));
        output.bound(out, before);
        output.put(out, false);
    }
    if (batch.next == batch.rows.size() && batch.lost > 0 && !output.waitingForRoom()) {
        TrafficRow notice;
        notice.time = QDateTime::currentMSecsSinceEpoch();
        notice.direction = TrafficRow::Direction::Notice;
        notice.text = QStringLiteral("%1 rows not logged: the file did not keep up").arg(batch.lost);
        batch.lost = 0;
        const qsizetype before = out.size();
        format.appendLine(out, notice);
        output.bound(out, before);
    }
    if (!output.waitingForRoom())
        output.put(out, true);
    return batch.formatted() && out.isEmpty() && output.failure().isEmpty();
}

} // namespace

struct TrafficLogWriter::Shared
{
    QString path;
    Target target;
    Options options;
    qsizetype maxPendingRows;
    qsizetype maxMemoryBytes;

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable doneChanged;
    std::vector<Pending> rows;
    std::vector<TrafficRow> longRows;
    qint64 pendingBytes = 0;
    qint64 lost = 0;
    bool finishing = false;
    bool cancelled = false;
    bool done = false;
    bool refused = false;
    QString error;
    QByteArray memory;

    // Rows being made ready outside the lock, by the thread handing them over.
    std::vector<Pending> staging;
    std::vector<TrafficRow> stagingLong;

    // What happened to the file, until takeChanges().
    std::vector<Change> changes;

    std::atomic<qint64> written{0};
    // Set once the file failed: rows are no longer taken.
    std::atomic<bool> failed{false};
};

TrafficLogWriter::TrafficLogWriter(const QString &path, Target target, Options options)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->path = path;
    m_shared->target = target;
    m_shared->maxPendingRows = options.maxPendingRows;
    m_shared->maxMemoryBytes = options.maxMemoryBytes;
    options.keepFiles = std::max(1, options.keepFiles);
    m_shared->options = std::move(options);
    std::thread(&TrafficLogWriter::run, m_shared).detach();
}

TrafficLogWriter::TrafficLogWriter(const QString &path, Target target, qsizetype maxPendingRows,
                                   qsizetype maxMemoryBytes)
    : TrafficLogWriter(path, target, [&] {
          Options options;
          options.maxPendingRows = maxPendingRows;
          options.maxMemoryBytes = maxMemoryBytes;
          return options;
      }())
{}

TrafficLogWriter::~TrafficLogWriter()
{
    // A cancelled writer's thread ends by itself, owning what it shares:
    // cancelling never waits for a write that hangs (a stuck drive, a pipe).
    bool cancelled = false;
    {
        std::lock_guard guard(m_shared->lock);
        cancelled = m_shared->cancelled;
    }
    if (!cancelled)
        finishAndWait(kClosingWait);
}

void TrafficLogWriter::append(const TrafficRow &row)
{
    Shared &s = *m_shared;
    if (s.failed.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(s.lock);
    if (s.finishing)
        return;
    if (qsizetype(s.rows.size()) >= s.maxPendingRows || s.pendingBytes >= kMaxPendingBytes) {
        ++s.lost;
        return;
    }
    pend(s.rows, s.longRows, row);
    s.pendingBytes += weight(row);
    if (s.rows.size() == size_t(kWakeRows))
        s.wake.notify_one();
}

void TrafficLogWriter::append(std::vector<TrafficRow> &&rows)
{
    Shared &s = *m_shared;
    std::lock_guard guard(s.lock);
    if (s.finishing || s.failed)
        return;
    for (const TrafficRow &row : rows) {
        s.pendingBytes += weight(row);
        pend(s.rows, s.longRows, row);
    }
    rows.clear();
    s.wake.notify_one();
}

void TrafficLogWriter::append(const TrafficRows &rows, qint64 first, qint64 last)
{
    Shared &s = *m_shared;
    if (s.failed.load(std::memory_order_relaxed))
        return;
    qint64 weights = 0;
    for (qint64 i = first; i <= last; ++i) {
        const TrafficRow row = rows.rowAt(i);
        weights += weight(row);
        pend(s.staging, s.stagingLong, row);
    }
    std::lock_guard guard(s.lock);
    if (!s.finishing) {
        const size_t room = size_t(qMax<qsizetype>(0, s.maxPendingRows - qsizetype(s.rows.size())));
        const size_t taken = s.pendingBytes >= kMaxPendingBytes ? 0 : qMin(room, s.staging.size());
        s.lost += qint64(s.staging.size() - taken);
        const size_t start = s.rows.size();
        s.rows.insert(s.rows.end(), s.staging.begin(), s.staging.begin() + qsizetype(taken));
        if (!s.stagingLong.empty()) {
            for (size_t i = start; i < s.rows.size(); ++i) {
                qint32 &longRow = s.rows[i].longRow;
                if (longRow >= 0) {
                    s.longRows.push_back(std::move(s.stagingLong[size_t(longRow)]));
                    longRow = qint32(s.longRows.size() - 1);
                }
            }
        }
        s.pendingBytes += weights;
        if (s.rows.size() >= size_t(kWakeRows))
            s.wake.notify_one();
    }
    emptyBuffer(s.staging);
    emptyBuffer(s.stagingLong);
}

qsizetype TrafficLogWriter::pendingRows() const
{
    std::lock_guard guard(m_shared->lock);
    return qsizetype(m_shared->rows.size());
}

qint64 TrafficLogWriter::rowsWritten() const
{
    return m_shared->written.load();
}

void TrafficLogWriter::finish()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->finishing = true;
    m_shared->wake.notify_one();
}

bool TrafficLogWriter::finishAndWait(std::chrono::milliseconds limit)
{
    finish();
    return waitDone(limit);
}

void TrafficLogWriter::cancel()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->cancelled = true;
    m_shared->finishing = true;
    m_shared->wake.notify_one();
}

bool TrafficLogWriter::waitDone(std::chrono::milliseconds limit)
{
    std::unique_lock guard(m_shared->lock);
    return m_shared->doneChanged.wait_for(guard, limit, [this] { return m_shared->done; });
}

bool TrafficLogWriter::isDone() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->done;
}

QString TrafficLogWriter::error() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->error;
}

bool TrafficLogWriter::refused() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->refused;
}

std::vector<TrafficLogWriter::Change> TrafficLogWriter::takeChanges()
{
    std::lock_guard guard(m_shared->lock);
    return std::exchange(m_shared->changes, {});
}

QByteArray TrafficLogWriter::takeMemory()
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->done ? std::exchange(m_shared->memory, {}) : QByteArray();
}

void TrafficLogWriter::publish(Shared &s, std::vector<Change> changes)
{
    if (changes.empty())
        return;
    std::lock_guard guard(s.lock);
    for (Change &change : changes) {
        if (s.changes.size() < size_t(kMostChanges))
            s.changes.push_back(std::move(change));
    }
}

// The writer thread: everything it touches of the file lives here.
void TrafficLogWriter::run(std::shared_ptr<Shared> shared)
{
    Shared &s = *shared;
    const Options &options = s.options;
    if (options.opening)
        options.opening();
    Output output(s.path, s.target, options, s.memory, s.maxMemoryBytes);

    TrafficLogFormat format;
    QByteArray out;
    out.reserve(kWriteChunk + 64 * 1024);
    Batch batch;
    bool cancelled = false;
    while (output.failure().isEmpty()) {
        const bool waiting = output.waitingForRoom();
        bool finishing = false;
        bool nothingWaits = false;
        {
            std::unique_lock guard(s.lock);
            // On a full disk the rows handed over wait with the others, within
            // their bound, and the file is tried again now and then.
            if (waiting)
                s.wake.wait_for(guard, kRoomRetry, [&s] { return s.finishing; });
            else
                s.wake.wait_for(guard, kWritePeriod,
                                [&s] { return s.finishing || s.rows.size() >= size_t(kWakeRows); });
            if (!waiting && batch.formatted()) {
                batch.rows.swap(s.rows);
                batch.longRows.swap(s.longRows);
                batch.next = 0;
                batch.lost = std::exchange(s.lost, 0);
                s.pendingBytes = 0;
            }
            nothingWaits = s.rows.empty();
            finishing = s.finishing;
            cancelled = s.cancelled;
        }
        if (cancelled)
            break;
        output.follow();
        if (output.waitingForRoom())
            output.retry(out);
        const size_t rows = batch.rows.size();
        const bool written = writeBatch(batch, out, output, format);
        if (written && rows > 0) {
            s.written += qint64(rows);
            emptyBuffer(batch.rows);
            emptyBuffer(batch.longRows);
            batch.next = 0;
        }
        publish(s, output.takeChanges());
        // The closing: everything handed over is written, or the disk is
        // still full after one more try.
        if (finishing && ((written && nothingWaits) || output.waitingForRoom()))
            break;
    }
    output.finish(cancelled);
    publish(s, output.takeChanges());

    std::lock_guard guard(s.lock);
    if (const QString &failure = output.failure(); !failure.isEmpty()) {
        s.error = failure;
        s.refused = output.refused();
        s.failed = true;
        s.rows.clear();
        s.longRows.clear();
    }
    if (cancelled || !output.failure().isEmpty())
        s.memory.clear();
    s.done = true;
    s.doneChanged.notify_all();
}
