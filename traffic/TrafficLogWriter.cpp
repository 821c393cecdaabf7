// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogWriter.h"

#include "traffic/TrafficLogFormat.h"

#include <QDateTime>
#include <QFile>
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

qint64 weight(const TrafficRow &row)
{
    return 64 + row.bytes.size() + 2 * row.text.size();
}

// A row waiting to be written. A short message (nearly every one) is copied
// in place: holding the row's shared text would cost an atomic count on
// either thread for each row, on a count both threads keep touching.
struct Pending {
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

} // namespace

struct TrafficLogWriter::Shared {
    QString path;
    Target target;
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
    QString error;
    QByteArray memory;

    // Rows being made ready outside the lock, by the thread handing them over.
    std::vector<Pending> staging;
    std::vector<TrafficRow> stagingLong;

    std::atomic<qint64> written{0};
    // Set once the file failed: rows are no longer taken.
    std::atomic<bool> failed{false};
};

TrafficLogWriter::TrafficLogWriter(const QString &path, Target target, qsizetype maxPendingRows,
                                   qsizetype maxMemoryBytes)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->path = path;
    m_shared->target = target;
    m_shared->maxPendingRows = maxPendingRows;
    m_shared->maxMemoryBytes = maxMemoryBytes;
    std::thread(&TrafficLogWriter::run, m_shared).detach();
}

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
    s.staging.clear();
    s.stagingLong.clear();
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

QByteArray TrafficLogWriter::takeMemory()
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->done ? std::exchange(m_shared->memory, {}) : QByteArray();
}

// The writer thread: everything it touches of the file lives here.
void TrafficLogWriter::run(std::shared_ptr<Shared> shared)
{
    Shared &s = *shared;
    std::unique_ptr<QFileDevice> file;
    QString failure;
    if (s.target == Target::Append) {
        auto log = std::make_unique<QFile>(s.path);
        if (log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            if (log->size() == 0 && log->write(kHeader) != kHeader.size())
                failure = log->errorString();
            file = std::move(log);
        } else {
            failure = log->errorString();
        }
    } else if (s.target == Target::Replace) {
        auto saved = std::make_unique<QSaveFile>(s.path);
        if (saved->open(QIODevice::WriteOnly)) {
            if (saved->write(kHeader) != kHeader.size())
                failure = saved->errorString();
            file = std::move(saved);
        } else {
            failure = saved->errorString();
        }
    }

    TrafficLogFormat format;
    QByteArray out;
    out.reserve(kWriteChunk + 64 * 1024);
    std::vector<Pending> rows;
    std::vector<TrafficRow> longRows;
    bool finishing = false;
    bool cancelled = false;
    const auto put = [&](bool all) {
        if (out.isEmpty() || (!all && out.size() < kWriteChunk))
            return;
        if (s.target == Target::Memory) {
            if (s.memory.size() + out.size() > s.maxMemoryBytes)
                failure = QStringLiteral("more than %1 MB of text, use Save traffic as...")
                              .arg(s.maxMemoryBytes / (1024 * 1024));
            else
                s.memory += out;
        } else if (failure.isEmpty() && file->write(out) != out.size())
            failure = file->errorString();
        out.resize(0);
    };

    while (failure.isEmpty() && !cancelled && !finishing) {
        qint64 lost = 0;
        {
            std::unique_lock guard(s.lock);
            s.wake.wait_for(guard, kWritePeriod,
                            [&s] { return s.finishing || s.rows.size() >= size_t(kWakeRows); });
            rows.swap(s.rows);
            longRows.swap(s.longRows);
            s.pendingBytes = 0;
            lost = std::exchange(s.lost, 0);
            finishing = s.finishing;
            cancelled = s.cancelled;
        }
        if (cancelled)
            break;
        for (const Pending &p : rows) {
            if (p.longRow >= 0)
                format.appendLine(out, longRows[size_t(p.longRow)]);
            else
                format.appendLine(out, p.time, p.direction, p.link, p.origin, QByteArrayView(p.bytes, p.byteCount),
                                  QStringView(p.text, p.textLength));
            put(false);
        }
        if (lost > 0) {
            TrafficRow notice;
            notice.time = QDateTime::currentMSecsSinceEpoch();
            notice.direction = TrafficRow::Direction::Notice;
            notice.text = QStringLiteral("%1 rows not logged: the file did not keep up").arg(lost);
            format.appendLine(out, notice);
        }
        put(true);
        s.written += qint64(rows.size());
        rows.clear();
        longRows.clear();
    }

    if (file) {
        if (cancelled) {
            if (auto *saved = qobject_cast<QSaveFile *>(file.get()))
                saved->cancelWriting();
        } else if (auto *saved = qobject_cast<QSaveFile *>(file.get())) {
            // A commit after a failed last flush would put a shortened file in
            // place: the flush is checked first.
            if (failure.isEmpty() && !saved->flush())
                failure = saved->errorString();
            if (!failure.isEmpty())
                saved->cancelWriting();
            else if (!saved->commit())
                failure = saved->errorString();
        } else if (!file->flush() && failure.isEmpty()) {
            failure = file->errorString();
        }
        file.reset();
    }
    std::lock_guard guard(s.lock);
    if (!failure.isEmpty()) {
        s.error = failure;
        s.failed = true;
        s.rows.clear();
        s.longRows.clear();
    }
    if (cancelled || !failure.isEmpty())
        s.memory.clear();
    s.done = true;
    s.doneChanged.notify_all();
}
