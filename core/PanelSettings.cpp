// SPDX-License-Identifier: MIT
#include "core/PanelSettings.h"

#include "link/LinkProtocol.h"

int PanelSettings::serialRow(const QString &key, int current, int rows)
{
    // Only these three keys have command-line rows; any other key goes straight to the store.
    const std::optional<int> given = key == QLatin1String("pumBaud")       ? m_options.baudRow
                                     : key == QLatin1String("pumParity")   ? m_options.parityRow
                                     : key == QLatin1String("pumStopbits") ? m_options.stopBitsRow
                                                                           : std::nullopt;
    // A command-line row outside 0 to rows-1 is ignored: with 10 rows a given 12 falls through to
    // the stored value.
    if (given && *given >= 0 && *given < rows)
        return *given;
    // current doubles as the store's default, so a missing or out-of-range entry leaves the row
    // unchanged.
    const qint64 row = m_prefs.GetPrefInteger(key, current);
    return row >= 0 && row < rows ? int(row) : current;
}

void PanelSettings::setSerialRows(int baud, int parity, int stopBits)
{
    m_prefs.SetPrefInteger(QStringLiteral("pumBaud"), baud);
    m_prefs.SetPrefInteger(QStringLiteral("pumParity"), parity);
    m_prefs.SetPrefInteger(QStringLiteral("pumStopbits"), stopBits);
}

QString PanelSettings::savedPortName()
{
    if (!m_options.serialPort.isEmpty())
        return m_options.serialPort;
    // The probe text is the default when no port name was ever stored.
    return m_prefs.GetPrefString(QStringLiteral("serialConnectionName"), LinkProtocol::kProbe);
}

void PanelSettings::setPort(int row, const QString &name)
{
    m_prefs.SetPrefInteger(QStringLiteral("pumPoort"), row);
    m_prefs.SetPrefString(QStringLiteral("serialConnectionName"), name);
}

bool PanelSettings::trafficTimeColumn()
{
    return m_prefs.GetPrefBoolean(QStringLiteral("trafficTimeColumn"), false);
}

void PanelSettings::setTrafficTimeColumn(bool shown)
{
    m_prefs.SetPrefBoolean(QStringLiteral("trafficTimeColumn"), shown);
}

QString PanelSettings::trafficLogFile()
{
    // An empty result means no log is written.
    return !m_options.logFile.isEmpty() ? m_options.logFile
                                        : m_prefs.GetPrefString(QStringLiteral("trafficLogFile"), QString());
}

void PanelSettings::setCreator(bool creator)
{
    // The value reaches the file only when write() runs.
    m_prefs.SetPrefBoolean(QStringLiteral("isCreator"), creator);
}
