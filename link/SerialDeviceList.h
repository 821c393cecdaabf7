// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDeviceInfo.h"

#include <QList>
#include <QStringList>

// The serial devices present now, in the order the port list shows them. The
// real one asks the system; tests use SerialFakeDeviceList.
class SerialDeviceList
{
public:
    virtual ~SerialDeviceList();
    virtual QList<SerialDeviceInfo> devices() const = 0;

    // The row texts: the port list is rebuilt when these change, not only
    // their number, so that an adapter swapped for another is noticed.
    QStringList names() const;
};
