// SPDX-License-Identifier: MIT
#include "tests/support/SerialPtyPair.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

SerialPtyPair::SerialPtyPair() = default;

SerialPtyPair::~SerialPtyPair()
{
    stop();
}

bool SerialPtyPair::start(std::chrono::milliseconds timeout)
{
    // A second start first ends the socat already running.
    stop();
    if (!m_folder.isValid()) {
        m_error = m_folder.errorString();
        return false;
    }
    // Each end is a raw pseudo-terminal without echo, reached through a link at the given path.
    const auto end = [](const QString &path) { return QStringLiteral("pty,raw,echo=0,link=") + path; };
    // socat's own error output goes to the test's standard error, where its complaints can be
    // read.
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"), {end(pathA()), end(pathB())});
    // Fails when socat cannot be run, with the process's own error text.
    if (!m_socat.waitForStarted(int(timeout.count()))) {
        m_error = m_socat.errorString();
        return false;
    }
    // The links appear only after socat has started, so they are polled every 5 ms. The same
    // timeout applies again here, so start() can wait up to twice it in all.
    const QDeadlineTimer deadline(timeout);
    while (!QFileInfo::exists(pathA()) || !QFileInfo::exists(pathB())) {
        // An exited socat will never make the links, so waiting for the deadline would be
        // pointless.
        if (deadline.hasExpired() || m_socat.state() != QProcess::Running) {
            m_error = QStringLiteral("socat did not make the pair");
            stop();
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

void SerialPtyPair::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    // Terminated rather than killed, socat removes its links on the way out.
    m_socat.terminate();
    // Killing is the fallback only when socat has not ended 3 s after being asked to.
    if (!m_socat.waitForFinished(3000)) {
        m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}

QString SerialPtyPair::pathA() const
{
    return m_folder.filePath(QStringLiteral("a"));
}

QString SerialPtyPair::pathB() const
{
    return m_folder.filePath(QStringLiteral("b"));
}

QString SerialPtyPair::errorString() const
{
    return m_error;
}
