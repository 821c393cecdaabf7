// SPDX-License-Identifier: MIT
#include "link/SerialDeviceList.h"

SerialDeviceList::~SerialDeviceList() = default;

QStringList SerialDeviceList::names() const
{
    QStringList result;
    // Calls devices() once, so the names keep its order and any duplicates.
    for (const SerialDeviceInfo &device : devices())
        result.append(device.name);
    return result;
}
