// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogFile.h"

#include "traffic/TrafficLogPath.h"
#include "traffic/TrafficLogWriter.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Errors that pass once there is room again: a full disk, a quota, a size
// limit. Rotation or deletion by the user may make that room.
bool isRoom(int error)
{
#ifdef Q_OS_UNIX
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
#else
    Q_UNUSED(error);
    return false;
#endif
}

} // namespace

TrafficLogFile::TrafficLogFile(QString path, int keepFiles, QStringList forbidden)
    : m_path(std::move(path)), m_keepFiles(std::max(1, keepFiles)), m_forbidden(std::move(forbidden))
{
}

TrafficLogFile::~TrafficLogFile()
{
    closeFile();
}

bool TrafficLogFile::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool TrafficLogFile::open()
{
    // Checked at every opening: what the name leads to may have changed.
    const QString refusal = TrafficLogPath::refusal(m_path, m_forbidden);
    if (!refusal.isEmpty()) {
        m_refused = true;
        return fail(refusal);
    }
    return openFile();
}

bool TrafficLogFile::reopen(Event why)
{
    closeFile();
    m_events.push_back(why);
    return open();
}

std::vector<TrafficLogFile::Event> TrafficLogFile::takeEvents()
{
    return std::exchange(m_events, {});
}

TrafficLogFile::Written TrafficLogFile::room(int reason)
{
    if (!m_error.isEmpty())
        return Written::Failed;
    if (!isRoom(reason)) {
        fail(reason != 0 ? qt_error_string(reason) : QStringLiteral("nothing was written"));
        return Written::Failed;
    }
    if (!m_waitingForRoom) {
        m_waitingForRoom = true;
        m_reason = qt_error_string(reason);
        m_events.push_back(Event::NoRoom);
    }
    return Written::NoRoom;
}

TrafficLogFile::Written TrafficLogFile::write(QByteArrayView lines, qsizetype *written)
{
    *written = 0;
    if (!m_error.isEmpty())
        return Written::Failed;
    for (bool again = true;; again = false) {
        qsizetype done = 0;
        if (m_size == 0) {
            const int error = writeOut(TrafficLogWriter::kHeader, &done);
            if (error != 0)
                return done > 0 && !takeBack(done) ? Written::Failed : room(error);
        }
        const int error = writeOut(lines, &done);
        if (error != 0) {
            // The whole rows that went stay; a row cut short is taken back.
            const qsizetype whole = QByteArrayView(lines.data(), done).lastIndexOf('\n') + 1;
            if (done > whole && !takeBack(done - whole))
                return Written::Failed;
            *written = whole;
            return room(error);
        }
        // Deleted between the look at its name and the write: the rows go
        // again, to the file started at its name.
        if (again && writtenToDeleted()) {
            if (!reopen(Event::Deleted))
                return Written::Failed;
            continue;
        }
        *written = done;
        if (m_waitingForRoom) {
            m_waitingForRoom = false;
            m_events.push_back(Event::Room);
        }
        return Written::All;
    }
}

bool TrafficLogFile::startNew()
{
    closeFile();
    // A file deleted just now leaves nothing to move up: the older ones keep
    // their numbers.
    if (QFile::exists(m_path)) {
        const QByteArray oldest = QFile::encodeName(TrafficLogPath::rotated(m_path, m_keepFiles));
        if (std::remove(oldest.constData()) != 0 && errno != ENOENT)
            return fail(QStringLiteral("the oldest file could not go: %1").arg(qt_error_string(errno)));
        for (int n = m_keepFiles - 1; n >= 0; --n) {
            const QString from = n == 0 ? m_path : TrafficLogPath::rotated(m_path, n);
            if (!QFile::exists(from))
                continue;
            if (std::rename(QFile::encodeName(from).constData(),
                            QFile::encodeName(TrafficLogPath::rotated(m_path, n + 1)).constData()) != 0)
                return fail(QStringLiteral("%1 could not be renamed: %2")
                                .arg(QDir::toNativeSeparators(from), qt_error_string(errno)));
        }
    }
    return open();
}

#ifdef Q_OS_UNIX

bool TrafficLogFile::openFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat info = {};
    if (m_fd < 0) {
        // A named pipe without a reader does not open without waiting.
        const int reason = errno;
        if (reason == ENXIO && ::stat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
            return fail(QStringLiteral("it is a named pipe, not a file"));
        return fail(qt_error_string(reason));
    }
    if (::fstat(m_fd, &info) != 0)
        return fail(qt_error_string(errno));
    if (!S_ISREG(info.st_mode)) {
        closeFile();
        return fail(S_ISFIFO(info.st_mode) ? QStringLiteral("it is a named pipe, not a file")
                                           : QStringLiteral("it is not a regular file"));
    }
    // Writes to a regular file never wait for a reader; they go on as usual.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = info.st_size;
    return true;
}

void TrafficLogFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TrafficLogFile::close()
{
    closeFile();
    return m_error.isEmpty();
}

int TrafficLogFile::writeOut(QByteArrayView bytes, qsizetype *done)
{
    *done = 0;
    while (*done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.data() + *done, size_t(bytes.size() - *done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        *done += written;
        m_size += written;
    }
    return 0;
}

bool TrafficLogFile::takeBack(qsizetype cut)
{
    // Appending leaves the offset just after the bytes written last.
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < cut || ::ftruncate(m_fd, end - cut) != 0)
        return fail(QStringLiteral("a row cut short could not be taken back: %1").arg(qt_error_string(errno)));
    m_size -= cut;
    return true;
}

bool TrafficLogFile::writtenToDeleted()
{
    struct stat info = {};
    return ::fstat(m_fd, &info) == 0 && info.st_nlink == 0;
}

TrafficLogFile::Written TrafficLogFile::follow()
{
    if (!m_error.isEmpty() || m_fd < 0)
        return Written::Failed;
    struct stat ours = {};
    struct stat named = {};
    if (::fstat(m_fd, &ours) != 0)
        return Written::All;
    const bool there = ::stat(QFile::encodeName(m_path).constData(), &named) == 0;
    // A name that cannot be looked at (a folder without access) tells nothing.
    if (!there && errno != ENOENT && errno != ENOTDIR)
        return Written::All;
    qsizetype header = 0;
    if (there && named.st_dev == ours.st_dev && named.st_ino == ours.st_ino) {
        // Emptied in place (copytruncate): appending goes on at its new end,
        // and the bound counts from there. Another writer appending to it
        // makes it larger than counted.
        const bool emptied = ours.st_size < m_size;
        m_size = ours.st_size;
        if (!emptied)
            return Written::All;
        m_events.push_back(Event::Emptied);
        return m_size == 0 ? write({}, &header) : Written::All;
    }
    if (!reopen(ours.st_nlink == 0 ? Event::Deleted : Event::Renamed))
        return Written::Failed;
    return write({}, &header);
}

#else

bool TrafficLogFile::openFile()
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    m_size = m_file.size();
    return true;
}

void TrafficLogFile::closeFile()
{
    m_file.close();
}

bool TrafficLogFile::close()
{
    if (m_file.isOpen() && !m_file.flush())
        fail(m_file.errorString());
    closeFile();
    return m_error.isEmpty();
}

int TrafficLogFile::writeOut(QByteArrayView bytes, qsizetype *done)
{
    *done = 0;
    const qint64 written = m_file.write(bytes.data(), bytes.size());
    if (written > 0) {
        *done = written;
        m_size += written;
    }
    if (written == bytes.size())
        return 0;
    fail(m_file.errorString());
    return -1;
}

bool TrafficLogFile::takeBack(qsizetype cut)
{
    if (!m_file.resize(m_size - cut))
        return fail(m_file.errorString());
    m_size -= cut;
    return true;
}

bool TrafficLogFile::writtenToDeleted()
{
    return false;
}

TrafficLogFile::Written TrafficLogFile::follow()
{
    if (!m_error.isEmpty())
        return Written::Failed;
    if (QFile::exists(m_path))
        return Written::All;
    qsizetype header = 0;
    return reopen(Event::Deleted) ? write({}, &header) : Written::Failed;
}

#endif
