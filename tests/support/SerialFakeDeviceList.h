// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDeviceList.h"

// A device list for tests: adapters come and go as the test changes it.
class SerialFakeDeviceList : public SerialDeviceList
{
public:
    QList<SerialDeviceInfo> devices() const override;

    // Adds a device with a plausible location and rate; replaces one of the
    // same name.
    void plugIn(const QString &name);
    void unplug(const QString &name);

    QList<SerialDeviceInfo> entries;
};
