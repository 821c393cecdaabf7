// SPDX-License-Identifier: MIT
#pragma once

#include "core/StartOptions.h"
#include "prefs/XMLPreferences.h"

#include <QString>

// The preference keys the panel uses, each declared once with its kind and
// default, and the command line's options, which win over the preference of
// the same meaning for this run.
class PanelSettings
{
public:
    static constexpr int kDefaultBaudRow = 8;

    PanelSettings() = default;

    void setStartOptions(const StartOptions &options) { m_options = options; }
    const StartOptions &startOptions() const { return m_options; }

    // Reads the preferences file (the store may ask or tell the user things).
    void open() { m_prefs.initialize(); }
    void write() { m_prefs.WritePrefFile(); }
    // The store itself, for the windows' places.
    XMLPreferences &preferences() { return m_prefs; }

    // "pumBaud", "pumParity", "pumStopbits": a row of a popup of `rows` rows
    // (the command line's, else the stored one), or `current` when none or
    // none in range is.
    int serialRow(const QString &key, int current, int rows);
    void setSerialRows(int baud, int parity, int stopBits);
    // The command line's port, else "serialConnectionName", "?" when none was
    // ever kept.
    QString savedPortName();
    // "pumPoort" and "serialConnectionName": the port chosen at the closing.
    void setPort(int row, const QString &name);

    bool trafficTimeColumn();
    void setTrafficTimeColumn(bool shown);
    // The log: the command line's file for this run, else "trafficLogFile".
    QString trafficLogFile();

    // "isCreator": set when the menu bar opens with Control and Alt held; the
    // closing always leaves it false.
    void setCreator(bool creator);

private:
    StartOptions m_options;
    XMLPreferences m_prefs;
};
