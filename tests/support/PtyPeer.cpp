// SPDX-License-Identifier: MIT
#include "tests/support/PtyPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::~PtyPeer()
{
    close();
}

int PtyPeer::openFd(const QString &path, Mode mode)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal;
    // with O_NONBLOCK a read or write that cannot proceed returns at once instead of waiting.
    const int flags = O_RDWR | O_NOCTTY | (mode == Mode::NonBlocking ? O_NONBLOCK : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return -1;
    // Raw mode passes every byte unchanged, with no echo, line editing or translation of line
    // ends.
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    // When raw mode cannot be set, the descriptor is closed here, so a caller given -1 has nothing
    // to release.
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PtyPeer::open(const QString &path, Mode mode)
{
    // Reopening first drops any earlier descriptor; on failure m_fd is left at -1.
    close();
    m_fd = openFd(path, mode);
    return m_fd >= 0;
}

void PtyPeer::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 marks the peer closed, so a second close and the destructor do nothing.
    m_fd = -1;
}

bool PtyPeer::writeAll(const char *data, size_t size)
{
    return writeFd(m_fd, data, size);
}

bool PtyPeer::writeFd(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // A partial write continues from where it stopped; zero or an error, EAGAIN on a
        // non-blocking descriptor included, gives false.
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

qsizetype PtyPeer::writeUntilStalled(const QByteArray &bytes, std::chrono::milliseconds stall)
{
    qsizetype done = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // The clock restarts only on progress: with a stall of 1000 ms the loop ends one second after
    // the last byte that went through, or once all bytes are written.
    while (done < bytes.size() && sinceProgress.elapsed() < stall.count()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            sinceProgress.restart();
        }
        // Events run between attempts so the program under test can read the other end and make
        // room.
        QCoreApplication::processEvents();
    }
    return done;
}

QByteArray PtyPeer::readUntilQuiet(std::chrono::milliseconds quiet)
{
    QByteArray got;
    QElapsedTimer sinceLast;
    sinceLast.start();
    char buffer[4096];
    while (sinceLast.elapsed() < quiet.count()) {
        QCoreApplication::processEvents();
        // Events run before every read so the program can answer; an empty read sleeps 2 ms rather
        // than spinning. With a quiet of 300 ms the result comes 300 ms after the last byte, or
        // after 300 ms if nothing arrives.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
            sinceLast.restart();
        } else {
            QThread::msleep(2);
        }
    }
    return got;
}
