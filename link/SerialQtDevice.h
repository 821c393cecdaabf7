// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDevice.h"

#include <QSerialPort>

// The serial port of the system, through QSerialPort.
class SerialQtDevice : public SerialDevice
{
    Q_OBJECT
public:
    explicit SerialQtDevice(QObject *parent = nullptr);

    // True where QSerialPort can really give these stop bits: Linux and macOS
    // have no 1.5 stop bits, and Qt 6.4 there sets one while reporting 1.5.
    static bool canSetStopBits(QSerialPort::StopBits stopBits);

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    QString name() const override;
    QString errorString() const override;
    SerialOpenFailure openFailure() const override { return m_failure; }
    QByteArray readAll() override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesPending() const override;

private:
    bool fail(const QString &what);
    void portErrorOccurred(QSerialPort::SerialPortError error);
    // The device is still there and its line not hung up: a resource error
    // then means only that it takes no more bytes for the moment.
    bool stillThere() const;

    QSerialPort m_port;
    QString m_name;
    QString m_error;
    SerialOpenFailure m_failure;
    bool m_opening = false;
};
