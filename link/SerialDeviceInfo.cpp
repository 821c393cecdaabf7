// SPDX-License-Identifier: MIT
#include "link/SerialDeviceInfo.h"

const QString &SerialDeviceInfo::lineEnd()
{
#ifdef Q_OS_WIN
    static const QString end = QStringLiteral("\r\n");
#else
    static const QString end = QStringLiteral("\n");
#endif
    return end;
}

QString SerialDeviceInfo::tooltip() const
{
    QString driver = description;
    if (!manufacturer.isEmpty())
        driver = driver.isEmpty() ? manufacturer : driver + QStringLiteral(" (") + manufacturer + u')';
    return QStringLiteral("InputDriverName: ") + systemLocation + lineEnd() + QStringLiteral("OutputDriverName: ") +
           driver + lineEnd() + QStringLiteral("Max. Baudrate: ") + QString::number(maxRate);
}

bool SerialDeviceInfo::operator==(const SerialDeviceInfo &other) const
{
    return name == other.name && systemLocation == other.systemLocation && description == other.description &&
           manufacturer == other.manufacturer && maxRate == other.maxRate;
}
