// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One row of the port list: the text to show and to open, and what the port
// popup's tooltip tells about the device.
class SerialDeviceInfo
{
public:
    // The row text: Qt's port name ("ttyUSB0", "COM3"), or a path as written
    // in MARQUELLE_SERIAL_PORTS. open() takes it as it is.
    QString name;
    QString systemLocation;
    QString description;
    QString manufacturer;
    qint32 maxRate = 0;

    // "InputDriverName: " location, "OutputDriverName: " description and
    // manufacturer, "Max. Baudrate: " rate, joined by the platform's line end.
    QString tooltip() const;
};
