// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDevice.h"

#include <QSerialPort>
#include <chrono>

// The serial port of the system, through QSerialPort.
class SerialQtDevice : public SerialDevice
{
    Q_OBJECT
public:
    // How long write() waits at most for bytes still pending after a flush,
    // so that a click never freezes the window.
    static constexpr std::chrono::milliseconds kWriteWait{50};

    explicit SerialQtDevice(QObject *parent = nullptr);

    // True where QSerialPort can really give these stop bits: Linux and macOS
    // have no 1.5 stop bits, and Qt 6.4 there sets one while reporting 1.5.
    static bool canSetStopBits(QSerialPort::StopBits stopBits);

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    QString name() const override;
    QString errorString() const override;
    QByteArray readAll() override;
    bool write(const QByteArray &bytes) override;

private:
    bool fail(const QString &what);
    void portErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_name;
    QString m_error;
    bool m_opening = false;
};
