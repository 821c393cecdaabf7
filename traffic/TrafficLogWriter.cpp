// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogWriter.h"

#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficLogPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The writer wakes before its period when this many rows wait, so that a
// flood is written in pieces rather than held.
constexpr qsizetype kWakeRows = 64 * 1024;
// Formatted lines go to the file in pieces of about this size.
constexpr qsizetype kWriteChunk = 1024 * 1024;
// The destructor's wait for the last rows.
constexpr std::chrono::milliseconds kClosingWait{3000};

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

// The log's file: appended to, and started anew past its bound. Its
// failures are told in the system's words ("No space left on device").
class LogFile
{
public:
    explicit LogFile(QString path) : m_path(std::move(path)) {}
    ~LogFile() { close(); }

    // Opens without waiting for a reader, and only a regular file.
    bool open(QString *error)
    {
#ifdef Q_OS_UNIX
        m_fd =
            ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat info = {};
        if (m_fd < 0) {
            // A named pipe without a reader does not open without waiting.
            const int reason = errno;
            if (reason == ENXIO && ::stat(QFile::encodeName(m_path).constData(), &info) == 0 && S_ISFIFO(info.st_mode))
                return fail(error, QStringLiteral("it is a named pipe, not a file"));
            return fail(error, qt_error_string(reason));
        }
        if (::fstat(m_fd, &info) != 0)
            return fail(error, qt_error_string(errno));
        if (!S_ISREG(info.st_mode)) {
            close();
            return fail(error, S_ISFIFO(info.st_mode) ? QStringLiteral("it is a named pipe, not a file")
                                                      : QStringLiteral("it is not a regular file"));
        }
        // Writes to a regular file never wait for a reader; they go on as usual.
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_size = info.st_size;
#else
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return fail(error, m_file.errorString());
        m_size = m_file.size();
#endif
        if (m_size == 0)
            return write(TrafficLogWriter::kHeader, error);
        return true;
    }

    bool write(QByteArrayView bytes, QString *error)
    {
#ifdef Q_OS_UNIX
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(error, written < 0 ? qt_error_string(errno) : QStringLiteral("nothing was written"));
            data += written;
            left -= written;
            m_size += written;
        }
        return true;
#else
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            return fail(error, m_file.errorString());
        m_size += bytes.size();
        return true;
#endif
    }

    // The older files move up a number (the oldest past `keep` goes), the
    // file becomes FILE.1, and a new FILE begins.
    bool startNew(int keep, QString *error)
    {
        close();
        const QByteArray oldest = QFile::encodeName(TrafficLogPath::rotated(m_path, keep));
        if (std::remove(oldest.constData()) != 0 && errno != ENOENT)
            return fail(error, QStringLiteral("the oldest file could not go: %1").arg(qt_error_string(errno)));
        for (int n = keep - 1; n >= 0; --n) {
            const QString from = n == 0 ? m_path : TrafficLogPath::rotated(m_path, n);
            if (!QFile::exists(from))
                continue;
            if (std::rename(QFile::encodeName(from).constData(),
                            QFile::encodeName(TrafficLogPath::rotated(m_path, n + 1)).constData()) != 0)
                return fail(error, QStringLiteral("%1 could not be renamed: %2")
                                       .arg(QDir::toNativeSeparators(from), qt_error_string(errno)));
        }
        return open(error);
    }

    bool flush(QString *error)
    {
#ifdef Q_OS_UNIX
        Q_UNUSED(error);
        return true;
#else
        return m_file.flush() || fail(error, m_file.errorString());
#endif
    }

    void close()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#else
        m_file.close();
#endif
    }

    qint64 size() const
    {
        return m_size;
    }

private:
    static bool fail(QString *error, const QString &reason)
    {
        if (error)
            *error = reason;
        return false;
    }

    QString m_path;
    qint64 m_size = 0;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};


// Where the writer's thread puts the formatted rows: the log it appends to
// (a new file once past its bound), the file it replaces once complete, or
// memory. The first failure ends all writing and is kept.
class Output
{
public:
    using Target = TrafficLogWriter::Target;

    Output(const QString &path, Target target, const TrafficLogWriter::Options &options, QByteArray &memory,
           qsizetype maxMemoryBytes)
        : m_target(target), m_options(options), m_memory(memory), m_maxMemoryBytes(maxMemoryBytes)
    {
        if (target == Target::Append) {
            m_failure = TrafficLogPath::refusal(path, options.forbidden);
            m_refused = !m_failure.isEmpty();
            if (!m_refused) {
                m_log = std::make_unique<LogFile>(path);
                if (!m_log->open(&m_failure))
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

    // Writes what is formatted in `out` once there is enough of it, or all
    // of it, and empties it.
    void put(QByteArray &out, bool all)
    {
        if (out.isEmpty() || (!all && out.size() < kWriteChunk))
            return;
        write(QByteArrayView(out));
        out.resize(0);
    }

    // A log past its bound starts a new file between two rows: the row just
    // formatted into `out` (from `before` on) goes to the new one. A row
    // larger than the bound fills a file of its own.
    void bound(QByteArray &out, qsizetype before)
    {
        if (!m_log || m_options.maxBytes <= 0 || m_log->size() + out.size() <= m_options.maxBytes ||
            m_log->size() + before <= TrafficLogWriter::kHeader.size())
            return;
        write(QByteArrayView(out.constData(), before));
        out.remove(0, before);
        if (m_failure.isEmpty() && !m_log->startNew(m_options.keepFiles, &m_failure))
            m_failure = QStringLiteral("a new file could not be started: ") + m_failure;
    }

    // The last bytes to the disk; a replaced file put in place only when
    // complete, and never when cancelled.
    void finish(bool cancelled)
    {
        if (m_log) {
            if (m_failure.isEmpty())
                m_log->flush(&m_failure);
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
    void write(QByteArrayView part)
    {
        if (part.isEmpty() || !m_failure.isEmpty())
            return;
        if (m_target == Target::Memory) {
            if (m_memory.size() + part.size() > m_maxMemoryBytes)
                m_failure = QStringLiteral("more than %1 MB of text, use Save traffic as...")
                                .arg(m_maxMemoryBytes / (1024 * 1024));
            else
                m_memory += part;
        } else if (m_log) {
            m_log->write(part, &m_failure);
        } else if (m_saved && m_saved->write(part.data(), part.size()) != part.size()) {
            m_failure = m_saved->errorString();
        }
    }

    Target m_target;
    const TrafficLogWriter::Options &m_options;
    QByteArray &m_memory;
    qsizetype m_maxMemoryBytes;
    std::unique_ptr<LogFile> m_log;
    std::unique_ptr<QSaveFile> m_saved;
    QString m_failure;
    bool m_refused = false;
};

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

QByteArray TrafficLogWriter::takeMemory()
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->done ? std::exchange(m_shared->memory, {}) : QByteArray();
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
    std::vector<Pending> rows;
    std::vector<TrafficRow> longRows;
    bool finishing = false;
    bool cancelled = false;
    while (output.failure().isEmpty() && !cancelled && !finishing) {
        qint64 lost = 0;
        {
            std::unique_lock guard(s.lock);
            s.wake.wait_for(guard, kWritePeriod, [&s] { return s.finishing || s.rows.size() >= size_t(kWakeRows); });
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
            const qsizetype before = out.size();
            if (p.longRow >= 0)
                format.appendLine(out, longRows[size_t(p.longRow)]);
            else
                format.appendLine(out, p.time, p.direction, p.link, p.origin, QByteArrayView(p.bytes, p.byteCount),
                                  QStringView(p.text, p.textLength));
            output.bound(out, before);
            output.put(out, false);
        }
        if (lost > 0) {
            TrafficRow notice;
            notice.time = QDateTime::currentMSecsSinceEpoch();
            notice.direction = TrafficRow::Direction::Notice;
            notice.text = QStringLiteral("%1 rows not logged: the file did not keep up").arg(lost);
            const qsizetype before = out.size();
            format.appendLine(out, notice);
            output.bound(out, before);
        }
        output.put(out, true);
        s.written += qint64(rows.size());
        emptyBuffer(rows);
        emptyBuffer(longRows);
    }
    output.finish(cancelled);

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
