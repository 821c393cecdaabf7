// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialOpenFailure.h"
#include "link/SerialSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// A serial port as the link needs it. The real one wraps QSerialPort; tests use
// SerialFakeDevice or a pseudo-terminal pair. Failures are results, never
// exceptions: open() and write() return false and errorString() says why.
class SerialDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialDevice() override;

    // Opens the device by its name ("ttyUSB0", "COM3") or its path, closing any
    // port open before, and applies every setting. Fails, leaving the port
    // closed, when the device is missing or busy or a setting is refused.
    virtual bool open(const QString &name, const SerialSettings &settings) = 0;
    // Does nothing when the port is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The name given to the last open().
    virtual QString name() const = 0;
    virtual QString errorString() const = 0;
    // Why the last open() failed, in words a user can act on.
    virtual SerialOpenFailure openFailure() const { return {SerialOpenFailure::Kind::Other, errorString()}; }

    // Everything received and not yet read.
    virtual QByteArray readAll() = 0;
    // Hands the bytes to the port and lets them go out as fast as it takes
    // them, never waiting for it; false when the port is not open.
    virtual bool write(const QByteArray &bytes) = 0;
    // Bytes handed over by write() that the port has not taken yet.
    virtual qint64 bytesPending() const = 0;

signals:
    // New bytes wait to be read.
    void readyRead();
    // The port took some of the pending bytes.
    void bytesWritten();
    // The port failed while open (adapter unplugged, far end of a pair gone)
    // and has been closed; raised once per opening. A port that only takes no
    // more bytes for a while (the far end does not read) is not lost.
    void lost(const QString &reason);
};
