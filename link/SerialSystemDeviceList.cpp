// SPDX-License-Identifier: MIT
#include "link/SerialSystemDeviceList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSerialPortInfo>

#include <algorithm>

// devices() splits this variable's value into paths.
const char *const SerialSystemDeviceList::kVariable = "MARQUELLE_SERIAL_PORTS";

namespace {

// How long after a change of the device folder the system is asked every time.
constexpr qint64 kSettleMs = 5000;

// The largest rate Qt calls standard, or 0 when it lists none; every device gets this same value,
// not a maximum of its own.
qint32 maxStandardRate()
{
    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    return rates.isEmpty() ? 0 : *std::max_element(rates.cbegin(), rates.cend());
}

} // namespace

// When the folder cannot be watched, m_watcher stays null and systemPorts() never keeps an answer.
SerialSystemDeviceList::SerialSystemDeviceList(const QString &deviceFolder, Query query) : m_query(std::move(query))
{
    auto watcher = std::make_unique<QFileSystemWatcher>();
    if (!watcher->addPath(deviceFolder))
        return;
    // The watcher is the connection's context and is owned by this object, so the lambda runs only
    // while the watcher lives; a change drops the kept answer and restarts the settling time.
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(),
                     [this] {
                         m_systemPorts.reset();
                         m_sinceChange.start();
                     });
    m_watcher = std::move(watcher);
}

// Defined here, where QFileSystemWatcher is a complete type, as the unique_ptr's deleter needs it.
SerialSystemDeviceList::~SerialSystemDeviceList() = default;

QList<SerialDeviceInfo> SerialSystemDeviceList::systemQuery()
{
    const qint32 maxRate = maxStandardRate();
    QList<SerialDeviceInfo> result;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        SerialDeviceInfo device;
        device.name = port.portName();
        device.systemLocation = port.systemLocation();
        device.description = port.description();
        device.manufacturer = port.manufacturer();
        device.maxRate = maxRate;
        result.append(device);
    }
    return result;
}

QList<SerialDeviceInfo> SerialSystemDeviceList::systemPorts() const
{
    if (m_systemPorts)
        return *m_systemPorts;
    QList<SerialDeviceInfo> result = m_query();
    // An invalid timer (no change seen yet) lets the answer be kept. Example: a change at 0 ms and
    // a query at 3000 ms keep nothing; a query at 6000 ms keeps its answer.
    if (m_watcher && !(m_sinceChange.isValid() && m_sinceChange.elapsed() < kSettleMs))
        m_systemPorts = result;
    return result;
}

QList<SerialDeviceInfo> SerialSystemDeviceList::devices() const
{
    QList<SerialDeviceInfo> result = systemPorts();
    const auto listed = [&result](const QString &name) {
        return std::any_of(result.cbegin(), result.cend(),
                           [&name](const SerialDeviceInfo &device) { return device.name == name; });
    };
    // The separator is ':' on Unix and ';' on Windows; empty parts, such as those of an unset
    // variable, are skipped.
    const QStringList paths =
        qEnvironmentVariable(kVariable).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QFileInfo file(path);
        // exists() follows links, so a link left behind by a killed pair is gone.
        if (!file.exists() || listed(path))
            continue;
        SerialDeviceInfo device;
        device.name = path;
        // The name keeps the path as given, while the location follows links to the device they
        // point to.
        device.systemLocation = file.canonicalFilePath();
        device.maxRate = maxStandardRate();
        result.append(device);
    }
    return result;
}
