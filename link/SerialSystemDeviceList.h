// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDeviceList.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

// The system's serial ports as Qt finds them, then the paths named in the
// environment variable MARQUELLE_SERIAL_PORTS (separated like PATH), each
// while it exists, so that a pseudo-terminal pair can stand in for an adapter:
// Qt never lists pseudo-terminals.
//
// Asking the system takes some 15 ms of sysfs reading, and the watchdog asks
// every few seconds for hours: the answer is kept until the device folder
// changes (an adapter plugged in, pulled or reset), and asked afresh when the
// folder cannot be watched. For a few seconds after a change it is asked every
// time: the system names a new adapter's maker and model a little after its
// device appears.
class SerialSystemDeviceList : public SerialDeviceList
{
public:
    static const char *const kVariable;

    // The ports the system lists; tests count the asking.
    using Query = std::function<QList<SerialDeviceInfo>()>;
    static QList<SerialDeviceInfo> systemQuery();

    explicit SerialSystemDeviceList(const QString &deviceFolder = QStringLiteral("/dev"), Query query = systemQuery);
    ~SerialSystemDeviceList() override;

    QList<SerialDeviceInfo> devices() const override;

private:
    QList<SerialDeviceInfo> systemPorts() const;

    Query m_query;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    mutable std::optional<QList<SerialDeviceInfo>> m_systemPorts;
    QElapsedTimer m_sinceChange;
};
