// SPDX-License-Identifier: MIT
#include "link/SerialSystemDeviceList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

const char *const SerialSystemDeviceList::kVariable = "MARQUELLE_SERIAL_PORTS";

QList<SerialDeviceInfo> SerialSystemDeviceList::devices() const
{
    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    const qint32 maxRate = rates.isEmpty() ? 0 : *std::max_element(rates.cbegin(), rates.cend());

    QList<SerialDeviceInfo> result;
    const auto listed = [&result](const QString &name) {
        return std::any_of(result.cbegin(), result.cend(),
                           [&name](const SerialDeviceInfo &device) { return device.name == name; });
    };
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        SerialDeviceInfo device;
        device.name = port.portName();
        device.systemLocation = port.systemLocation();
        device.description = port.description();
        device.manufacturer = port.manufacturer();
        device.maxRate = maxRate;
        result.append(device);
    }
    const QStringList paths =
        qEnvironmentVariable(kVariable).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QFileInfo file(path);
        // exists() follows links, so a link left behind by a killed pair is gone.
        if (!file.exists() || listed(path))
            continue;
        SerialDeviceInfo device;
        device.name = path;
        device.systemLocation = file.canonicalFilePath();
        device.maxRate = maxRate;
        result.append(device);
    }
    return result;
}
