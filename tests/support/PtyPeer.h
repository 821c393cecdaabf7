// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// The controller's end of a pseudo-terminal pair, for tests and benchmarks:
// raw, read and written by hand, so that it reads only when told to.
// Blocking, it writes and reads as a program on the other end of a line does
// (benchmarks write from a thread of their own); not blocking, it lets the
// program under test run its event loop while it waits.
class PtyPeer
{
public:
    enum class Mode { NonBlocking, Blocking };

    PtyPeer() = default;
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool open(const QString &path, Mode mode = Mode::NonBlocking);
    // The same for a bare descriptor (benchmarks that write from a thread
    // and close it themselves); -1 when it cannot be opened.
    static int openFd(const QString &path, Mode mode = Mode::Blocking);
    static bool writeFd(int fd, const char *data, size_t size);
    void close();
    int handle() const { return m_fd; }

    // Blocking: everything, or false when the line fails.
    bool writeAll(const char *data, size_t size);
    bool writeAll(const QByteArray &bytes) { return writeAll(bytes.constData(), size_t(bytes.size())); }

    // Not blocking: writes as much as goes through without reading, handling
    // the program's events meanwhile; stops when nothing more went through
    // for `stall`. How much went through.
    qsizetype writeUntilStalled(const QByteArray &bytes, std::chrono::milliseconds stall = std::chrono::seconds(1));
    bool write(const QByteArray &bytes) { return writeUntilStalled(bytes) == bytes.size(); }
    // Reads until nothing more has come for `quiet`.
    QByteArray readUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

private:
    int m_fd = -1;
};
