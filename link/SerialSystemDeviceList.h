// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDeviceList.h"

// The system's serial ports as Qt finds them, then the paths named in the
// environment variable MARQUELLE_SERIAL_PORTS (separated like PATH), each
// while it exists, so that a pseudo-terminal pair can stand in for an adapter:
// Qt never lists pseudo-terminals.
class SerialSystemDeviceList : public SerialDeviceList
{
public:
    static const char *const kVariable;

    QList<SerialDeviceInfo> devices() const override;
};
