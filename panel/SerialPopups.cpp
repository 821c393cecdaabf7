// SPDX-License-Identifier: MIT
#include "panel/SerialPopups.h"

#include "core/SerialPortController.h"

#include <QApplication>
#include <QComboBox>

SerialPopups::SerialPopups(QWidget *panel, SerialPortController &ports, QObject *parent)
    : QObject(parent), m_ports(ports)
{
    // Popups are found by object name anywhere below the panel.
    const auto find = [panel](const char *name) { return panel->findChild<QComboBox *>(QLatin1String(name)); };
    pumPoort = find("pumPoort");
    pumBaud = find("pumBaud");
    pumParity = find("pumParity");
    pumStopbits = find("pumStopbits");

    connect(&ports, &SerialPortController::portsChanged, this, &SerialPopups::showPorts);
    connect(&ports, &SerialPortController::selectionChanged, this, &SerialPopups::showSelection);
    connect(&ports, &SerialPortController::tooltipChanged, pumPoort, &QWidget::setToolTip);
    connect(&ports, &SerialPortController::settingsRowsChanged, this, &SerialPopups::showSettingsRows);
    connect(&ports, &SerialPortController::openingFailed, this, [] { QApplication::beep(); });
    // Both the index change and the activation go to the controller; activation also comes when
    // the user picks the item already shown.
    connect(pumPoort, &QComboBox::currentIndexChanged, &ports, &SerialPortController::pumPoort_SelectionChanged);
    connect(pumPoort, &QComboBox::activated, &ports, &SerialPortController::pumPoort_Activated);
    for (QComboBox *popup : {pumBaud, pumParity, pumStopbits})
        connect(popup, &QComboBox::currentIndexChanged, this, &SerialPopups::settingsRowChosen);
}

void SerialPopups::showPorts()
{
    // Rebuilding the list changes the index; blocking keeps the controller from taking it for the
    // user's choice.
    const QSignalBlocker blocker(pumPoort);
    pumPoort->clear();
    pumPoort->addItems(m_ports.rows());
    pumPoort->setCurrentIndex(m_ports.selectedRow());
    pumPoort->setEnabled(m_ports.listEnabled());
}

void SerialPopups::showSelection(int row)
{
    const QSignalBlocker blocker(pumPoort);
    pumPoort->setCurrentIndex(row);
}

void SerialPopups::showSettingsRows()
{
    const std::pair<QComboBox *, int> rows[] = {
        {pumBaud, m_ports.baudRow()}, {pumParity, m_ports.parityRow()}, {pumStopbits, m_ports.stopBitsRow()}};
    for (const auto &[popup, row] : rows) {
        // Blocked per popup, so setting the three rows does not send three partial choices back to
        // the controller.
        const QSignalBlocker blocker(popup);
        popup->setCurrentIndex(row);
    }
}

void SerialPopups::settingsRowChosen()
{
    // A change in any one popup sends all three current rows together.
    m_ports.setSettingsRows(pumBaud->currentIndex(), pumParity->currentIndex(), pumStopbits->currentIndex());
}
