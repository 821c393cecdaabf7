// SPDX-License-Identifier: MIT
#include "link/SerialQtDevice.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

SerialQtDevice::SerialQtDevice(QObject *parent) : SerialDevice(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialDevice::readyRead);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialDevice::bytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialQtDevice::portErrorOccurred);
}

bool SerialQtDevice::canSetStopBits(QSerialPort::StopBits stopBits)
{
#ifdef Q_OS_WIN
    Q_UNUSED(stopBits);
    return true;
#else
    return stopBits != QSerialPort::OneAndHalfStop;
#endif
}

bool SerialQtDevice::open(const QString &name, const SerialSettings &settings)
{
    close();
    m_name = name;
    m_error.clear();
    m_failure = {};
    const QScopedValueRollback<bool> opening(m_opening, true);

    const qint32 rate = settings.baudRate();
    if (rate == 0)
        return fail(QStringLiteral("Rate code %1 names no rate").arg(settings.rateCode));
    // Refused before opening, so that the port never runs with other settings
    // than the user chose.
    if (!canSetStopBits(settings.stopBits))
        return fail(QStringLiteral("1.5 stop bits cannot be set on this platform"));

    m_port.setPortName(name);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_failure = SerialOpenFailure::explain(name, m_port.error() == QSerialPort::PermissionError,
                                               m_port.errorString());
        return fail(m_port.errorString());
    }
    if (!m_port.setBaudRate(rate))
        return fail(QStringLiteral("Setting %1 baud failed: %2").arg(rate).arg(m_port.errorString()));
    if (!m_port.setDataBits(QSerialPort::Data8))
        return fail(QStringLiteral("Setting 8 data bits failed: ") + m_port.errorString());
    if (!m_port.setParity(settings.parity))
        return fail(QStringLiteral("Setting the parity failed: ") + m_port.errorString());
    if (!m_port.setStopBits(settings.stopBits))
        return fail(QStringLiteral("Setting the stop bits failed: ") + m_port.errorString());
    if (!m_port.setFlowControl(QSerialPort::NoFlowControl))
        return fail(QStringLiteral("Switching flow control off failed: ") + m_port.errorString());

    // A device without modem lines (a pseudo-terminal, some virtual ports)
    // answers that the operation is unsupported: there is nothing to switch off.
    if (!m_port.setDataTerminalReady(false) && m_port.error() != QSerialPort::UnsupportedOperationError)
        return fail(QStringLiteral("Switching DTR off failed: ") + m_port.errorString());
    if (!m_port.setRequestToSend(false) && m_port.error() != QSerialPort::UnsupportedOperationError)
        return fail(QStringLiteral("Switching RTS off failed: ") + m_port.errorString());

    // Bytes that waited in the driver before this opening belong to nobody.
    m_port.clear();
    m_port.clearError();
    return true;
}

bool SerialQtDevice::fail(const QString &what)
{
    m_error = what;
    if (m_failure.kind == SerialOpenFailure::Kind::None)
        m_failure = {SerialOpenFailure::Kind::Other, what};
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    return false;
}

void SerialQtDevice::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialQtDevice::isOpen() const
{
    return m_port.isOpen();
}

QString SerialQtDevice::name() const
{
    return m_name;
}

QString SerialQtDevice::errorString() const
{
    return m_error;
}

QByteArray SerialQtDevice::readAll()
{
    return m_port.readAll();
}

bool SerialQtDevice::write(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        m_error = QStringLiteral("The port is not open");
        return false;
    }
    // Hands the system what it takes now without waiting for the line; with
    // bytes still pending, the port writes these after them as it drains.
    const bool idle = m_port.bytesToWrite() == 0;
    m_port.write(bytes);
    if (idle)
        m_port.flush();
    if (!m_port.isOpen()) {
        m_error = QStringLiteral("The port was lost while writing");
        return false;
    }
    return true;
}

qint64 SerialQtDevice::bytesPending() const
{
    return m_port.isOpen() ? m_port.bytesToWrite() : 0;
}

bool SerialQtDevice::stillThere() const
{
#ifdef Q_OS_UNIX
    // Qt reports a full buffer (EAGAIN) as it reports a vanished device (EIO,
    // EBADF): a resource error. A device that is gone has hung its line up,
    // or its node has gone with it.
    pollfd line{int(m_port.handle()), POLLIN | POLLOUT, 0};
    if (::poll(&line, 1, 0) < 0 || (line.revents & (POLLERR | POLLHUP | POLLNVAL)))
        return false;
    const QString node = QFileInfo(m_name).isAbsolute() ? m_name : QStringLiteral("/dev/") + m_name;
    return QFileInfo::exists(node);
#else
    return false;
#endif
}

void SerialQtDevice::portErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Qt repeats these errors without end while the port stays open; closing a
    // closed port would raise yet another error, so close only an open one.
    if (!m_port.isOpen())
        return;
    if (error == QSerialPort::ResourceError && stillThere()) {
        // The far end does not read for the moment: the port goes on writing
        // once the buffer has room again. A read that found nothing has
        // switched Qt's reading off; reading what is there switches it on.
        m_port.clearError();
        QMetaObject::invokeMethod(this, &SerialDevice::readyRead, Qt::QueuedConnection);
        return;
    }
    m_error = m_port.errorString();
    m_port.close();
    if (!m_opening)
        emit lost(m_error);
}
