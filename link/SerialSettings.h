// SPDX-License-Identifier: MIT
#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringList>

// What a port is opened with besides its name: the rate as the row of the rate
// popup, and parity and stop bits as the popups' texts give them. Data bits
// (8), flow control (none) and the DTR/RTS lines (off) never change. A default
// value is what a first run without preferences uses: 9600 baud, even parity,
// one stop bit.
class SerialSettings
{
public:
    SerialSettings() = default;
    SerialSettings(int rateCode, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);

    // The popups' rows in order: the rate code is a row of rateTexts().
    static const QStringList &rateTexts();
    static const QStringList &parityTexts();
    static const QStringList &stopBitsTexts();
    static constexpr int kDefaultRateCode = 8;

    // Unknown texts give no parity and one stop bit.
    static QSerialPort::Parity getParity(const QString &text);
    static QSerialPort::StopBits getStopBits(const QString &text);
    static SerialSettings fromTexts(int rateCode, const QString &parityText, const QString &stopBitsText);

    // The rate in baud of a rate code, or 0 for a code that is no row.
    static qint32 rateOfCode(int rateCode);

    int rateCode = kDefaultRateCode;
    QSerialPort::Parity parity = QSerialPort::EvenParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    qint32 baudRate() const { return rateOfCode(rateCode); }
    bool operator==(const SerialSettings &other) const;
};
