// SPDX-License-Identifier: MIT
#include "tests/support/SerialFakeDevice.h"

#include <utility>

bool SerialFakeDevice::open(const QString &name, const SerialSettings &settings)
{
    // The name and settings are recorded before the refusal check, so a test also sees attempts
    // that failed.
    close();
    m_name = name;
    openedNames.append(name);
    lastSettings = settings;
    if (refusedNames.contains(name)) {
        m_error = QStringLiteral("No such file or directory");
        return false;
    }
    m_error.clear();
    // Input left from an earlier opening is discarded; pending bytes were already dropped by
    // close().
    m_input.clear();
    m_open = true;
    return true;
}

void SerialFakeDevice::close()
{
    // Closing a closed port neither changes anything nor counts in closeCount.
    if (!m_open)
        return;
    m_open = false;
    // Bytes still pending at close are lost and never reach written.
    pending.clear();
    ++closeCount;
}

bool SerialFakeDevice::isOpen() const
{
    return m_open;
}

QString SerialFakeDevice::name() const
{
    return m_name;
}

QString SerialFakeDevice::errorString() const
{
    return m_error;
}

QByteArray SerialFakeDevice::readAll()
{
    // Each call hands over the input received so far and leaves it empty.
    return std::exchange(m_input, {});
}

bool SerialFakeDevice::write(const QByteArray &bytes)
{
    if (!m_open) {
        m_error = QStringLiteral("The port is not open");
        return false;
    }
    // The port is closed and lost() raised before anything is stored, so these bytes appear in
    // neither written nor pending.
    if (loseOnWrite) {
        loseConnection(QStringLiteral("The port was lost while writing"));
        return false;
    }
    if (stalled)
        pending += bytes;
    else
        written += bytes;
    return true;
}

qint64 SerialFakeDevice::bytesPending() const
{
    return pending.size();
}

void SerialFakeDevice::drain()
{
    // Stalling ends even with nothing pending, but bytesWritten() is emitted only when bytes
    // actually moved.
    stalled = false;
    if (pending.isEmpty())
        return;
    written += std::exchange(pending, {});
    emit bytesWritten();
}

void SerialFakeDevice::feed(const QByteArray &bytes)
{
    // Bytes fed to a closed port are dropped, with no readyRead().
    if (!m_open)
        return;
    m_input += bytes;
    emit readyRead();
}

void SerialFakeDevice::loseConnection(const QString &reason)
{
    if (!m_open)
        return;
    // The port is already closed and the reason set when lost() is emitted, so its handlers see
    // both.
    close();
    m_error = reason;
    emit lost(reason);
}
