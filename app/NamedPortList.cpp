// SPDX-License-Identifier: MIT
#include "app/NamedPortList.h"

#include <QFileInfo>

NamedPortList::NamedPortList(std::unique_ptr<SerialDeviceList> system, const QString &path)
    : m_system(std::move(system)), m_path(path)
{}

QList<SerialDeviceInfo> NamedPortList::devices() const
{
    QList<SerialDeviceInfo> devices = m_system->devices();
    // A port the system lists is shown by the path it was named by, so that
    // the run finds it in the list under that name.
    for (SerialDeviceInfo &device : devices) {
        if (device.name == m_path || device.systemLocation == m_path) {
            device.name = m_path;
            return devices;
        }
    }
    // exists() follows links: a link left behind by a killed pair is no port.
    const QFileInfo file(m_path);
    if (file.exists()) {
        SerialDeviceInfo device;
        device.name = m_path;
        device.systemLocation = file.canonicalFilePath();
        devices.append(device);
    }
    return devices;
}
