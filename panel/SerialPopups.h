// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QComboBox;
class QWidget;
class SerialPortController;

// The four serial popups of the panel showing the port controller: the port
// list, its choice and details, and the rate, parity and stop-bit rows. The
// user's choices go to the controller; what the controller changes by itself
// (a rebuilt list, a port chosen again) is shown without being taken for a
// choice of the user's.
class SerialPopups : public QObject
{
    Q_OBJECT
public:
    SerialPopups(QWidget *panel, SerialPortController &ports, QObject *parent = nullptr);

private:
    void showPorts();
    void showSelection(int row);
    void showSettingsRows();
    void settingsRowChosen();

    SerialPortController &m_ports;
    QComboBox *pumPoort = nullptr;
    QComboBox *pumBaud = nullptr;
    QComboBox *pumParity = nullptr;
    QComboBox *pumStopbits = nullptr;
};
