// SPDX-License-Identifier: MIT
#include "tests/support/SerialFakeDeviceList.h"

QList<SerialDeviceInfo> SerialFakeDeviceList::devices() const
{
    return entries;
}

void SerialFakeDeviceList::plugIn(const QString &name)
{
    // Removing the name first means that plugging it in twice leaves one entry, moved to the end
    // of the list.
    unplug(name);
    SerialDeviceInfo device;
    device.name = name;
    device.systemLocation = QStringLiteral("/dev/") + name;
    device.description = QStringLiteral("Fake adapter");
    device.manufacturer = QStringLiteral("Test");
    device.maxRate = 230400;
    entries.append(device);
}

void SerialFakeDeviceList::unplug(const QString &name)
{
    // Removes every entry with that name; an unknown name changes nothing.
    entries.removeIf([&name](const SerialDeviceInfo &device) { return device.name == name; });
}
