// SPDX-License-Identifier: MIT
#include "link/SerialSettings.h"

SerialSettings::SerialSettings(int rateCode, QSerialPort::Parity parity, QSerialPort::StopBits stopBits)
    : rateCode(rateCode), parity(parity), stopBits(stopBits)
{
}

const QStringList &SerialSettings::rateTexts()
{
    // A rate code is an index into this list, so inserting or reordering rows changes the rate
    // every stored code names; row 8 is "9600", matching kDefaultRateCode.
    static const QStringList texts{"300",   "600",   "1200",  "1800",  "2400",  "3600",   "4800",   "7200",
                                   "9600",  "14400", "19200", "28800", "38400", "57600", "115200", "230400"};
    return texts;
}

const QStringList &SerialSettings::parityTexts()
{
    // Only the popup's order; getParity matches these by text, not by row.
    static const QStringList texts{"Even", "Mark", "None", "Odd", "Space"};
    return texts;
}

const QStringList &SerialSettings::stopBitsTexts()
{
    static const QStringList texts{"1", "1.5", "2"};
    return texts;
}

// The comparisons are exact and case-sensitive: "odd" or an empty text gives NoParity.
QSerialPort::Parity SerialSettings::getParity(const QString &text)
{
    if (text == QLatin1String("Odd"))
        return QSerialPort::OddParity;
    if (text == QLatin1String("Even"))
        return QSerialPort::EvenParity;
    if (text == QLatin1String("Space"))
        return QSerialPort::SpaceParity;
    if (text == QLatin1String("Mark"))
        return QSerialPort::MarkParity;
    return QSerialPort::NoParity;
}

// "1" and every unknown text fall through to OneStop.
QSerialPort::StopBits SerialSettings::getStopBits(const QString &text)
{
    if (text == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (text == QLatin1String("2"))
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

SerialSettings SerialSettings::fromTexts(int rateCode, const QString &parityText, const QString &stopBitsText)
{
    return SerialSettings(rateCode, getParity(parityText), getStopBits(stopBitsText));
}

// Example: code 14 gives "115200" and so 115200; code 16 or -1 gives 0, which SerialQtDevice::open
// refuses before touching the port.
qint32 SerialSettings::rateOfCode(int rateCode)
{
    if (rateCode < 0 || rateCode >= rateTexts().size())
        return 0;
    return rateTexts().at(rateCode).toInt();
}

bool SerialSettings::operator==(const SerialSettings &other) const
{
    // Equal only when the rate code, parity and stop bits all match.
    return rateCode == other.rateCode && parity == other.parity && stopBits == other.stopBits;
}
