// SPDX-License-Identifier: MIT
#include "link/SerialDeviceInfo.h"

#include "base/NativeLineEnd.h"

QString SerialDeviceInfo::tooltip() const
{
    QString driver = description;
    // The manufacturer goes in parentheses after the description, or stands alone when there is no
    // description: D and M give "D (M)".
    if (!manufacturer.isEmpty())
        driver = driver.isEmpty() ? manufacturer : driver + QStringLiteral(" (") + manufacturer + u')';
    // A maxRate of 0 is shown as "0".
    return QStringLiteral("InputDriverName: ") + systemLocation + nativeLineEnd() + QStringLiteral("OutputDriverName: ") +
           driver + nativeLineEnd() + QStringLiteral("Max. Baudrate: ") + QString::number(maxRate);
}

