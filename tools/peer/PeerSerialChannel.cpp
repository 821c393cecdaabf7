// SPDX-License-Identifier: MIT
#include "tools/peer/PeerSerialChannel.h"

PeerSerialChannel::PeerSerialChannel(const QString &device, qint32 baudRate, QObject *parent)
    : PeerChannel(parent), m_device(device), m_baudRate(baudRate)
{
    m_port.setPortName(device);
    // Each chunk the port reads goes through the cutter, so a frame split across two reads still
    // comes out as one message.
    connect(&m_port, &QSerialPort::readyRead, this, &PeerSerialChannel::readAvailable);
    connect(&m_port, &QSerialPort::bytesWritten, this, &PeerSerialChannel::written);
    connect(&m_port, &QSerialPort::errorOccurred, this, &PeerSerialChannel::portError);
}

bool PeerSerialChannel::open(QString *error)
{
    // The chain stops at the first call that fails. The port may already be open by then, so it is
    // closed below, and a later open starts from a closed port.
    const bool opened = m_port.open(QIODevice::ReadWrite) && m_port.setBaudRate(m_baudRate) &&
                        m_port.setDataBits(QSerialPort::Data8) && m_port.setParity(QSerialPort::NoParity) &&
                        m_port.setStopBits(QSerialPort::OneStop) && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!opened) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(m_device, m_port.errorString());
        if (m_port.isOpen())
            m_port.close();
    }
    return opened;
}

void PeerSerialChannel::send(const QByteArray &message)
{
    if (m_port.isOpen())
        m_port.write(message);
}

void PeerSerialChannel::readAvailable()
{
    // The cutter keeps an unfinished frame in its pending bytes and returns only whole messages,
    // so one read can emit none, one or several.
    for (const QByteArray &message : m_cutter.feed(m_port.readAll()))
        emit received(message);
}

void PeerSerialChannel::written()
{
    // bytesWritten comes once for each chunk written. drained is emitted only when the write
    // buffer is empty, which is also the test hasPending uses.
    if (m_port.bytesToWrite() == 0)
        emit drained();
}

// A vanished far end repeats its errors endlessly until the port is closed:
// close at the first one, and only once.
void PeerSerialChannel::portError(QSerialPort::SerialPortError error)
{
    // NoError is not a failure. A port that is already closed has already been reported.
    if (error == QSerialPort::NoError || !m_port.isOpen())
        return;
    // The reason is read before closing. The port is shut before failed is emitted, so whatever
    // reacts to failed finds it closed.
    const QString reason = m_port.errorString();
    m_port.close();
    emit failed(QStringLiteral("%1: %2").arg(m_device, reason));
}
