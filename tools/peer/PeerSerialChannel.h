// SPDX-License-Identifier: MIT
#pragma once

#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerSerialCutter.h"

#include <QSerialPort>

// The controller's end of a serial line: 8 data bits, no parity, one stop
// bit, no flow control. Messages are written as they are, with nothing
// between them.
class PeerSerialChannel : public PeerChannel
{
    Q_OBJECT
public:
    PeerSerialChannel(const QString &device, qint32 baudRate, QObject *parent = nullptr);

    bool open(QString *error) override;
    void send(const QByteArray &message) override;
    bool hasPending() const override { return m_port.isOpen() && m_port.bytesToWrite() > 0; }
    // About a tenth of a second of the line: the replay keeps pace with it.
    qint64 handOverBytes() const override { return std::max<qint64>(64, m_baudRate / 100); }

private:
    void readAvailable();
    void written();
    void portError(QSerialPort::SerialPortError error);

    QString m_device;
    QSerialPort m_port;
    qint32 m_baudRate;
    PeerSerialCutter m_cutter;
};
