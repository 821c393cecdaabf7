// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDeviceList.h"

#include <memory>

// The system's serial ports and one more, named by its path on the command
// line, while it exists: a pseudo-terminal is a port Qt never lists.
class NamedPortList : public SerialDeviceList
{
public:
    NamedPortList(std::unique_ptr<SerialDeviceList> system, const QString &path);

    QList<SerialDeviceInfo> devices() const override;

private:
    std::unique_ptr<SerialDeviceList> m_system;
    QString m_path;
};
