// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDevice.h"

#include <QStringList>

// A serial port for tests: a test feeds the bytes a peer would send, reads
// what was written, refuses openings and loses the port at will.
class SerialFakeDevice : public SerialDevice
{
    Q_OBJECT
public:
    using SerialDevice::SerialDevice;

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    QString name() const override;
    QString errorString() const override;
    QByteArray readAll() override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesPending() const override;

    // Appends bytes to the input and notifies, as a port does when they arrive.
    void feed(const QByteArray &bytes);
    // Closes the port and raises lost(), as an unplugged adapter does.
    void loseConnection(const QString &reason);
    // While true, written bytes stay pending, as with a far end that does not
    // read; drain() lets them out.
    bool stalled = false;
    void drain();
    // While true, a write loses the port instead, as an adapter unplugged
    // just then does.
    bool loseOnWrite = false;

    // Names that open() refuses, as if missing or busy, and why.
    QStringList refusedNames;
    SerialOpenFailure refusal{SerialOpenFailure::Kind::Other, QStringLiteral("refused by the test")};
    SerialOpenFailure openFailure() const override { return refusal; }
    // Every name given to open(), and the settings of the last one.
    QStringList openedNames;
    SerialSettings lastSettings;
    int closeCount = 0;
    // Everything written while open and let out.
    QByteArray written;
    QByteArray pending;

private:
    QString m_name;
    QString m_error;
    QByteArray m_input;
    bool m_open = false;
};
