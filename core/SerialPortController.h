// SPDX-License-Identifier: MIT
#pragma once

#include "core/LinkStatus.h"
#include "link/SerialSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class LinkRouter;
class PanelSession;
class PanelSettings;
class SerialDeviceList;

// The serial port in use: the port list (rows and their tooltips), the three
// settings popups' rows, choosing, opening and closing a port, the watchdog
// that probes for a peer and follows adapters that come and go, and the
// focus rule (the port is given up while another program has the focus, and
// opened again when it comes back). The window shows the lists and forwards
// the user's choices; everything else happens here.
class SerialPortController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWatchdogPeriod{3000};

    SerialPortController(LinkRouter &router, PanelSession &session, PanelSettings &settings,
                         std::unique_ptr<SerialDeviceList> devices, QObject *parent = nullptr);
    ~SerialPortController() override;

    // The port list: one row per device, its details at the same index.
    const QStringList &rows() const { return m_rows; }
    QStringList portinfo;
    int selectedRow() const { return m_selected; }
    QString selectedText() const { return m_rows.value(m_selected); }
    bool listEnabled() const { return m_listEnabled; }
    QString tooltip() const { return m_tooltip; }

    // The rows of the rate, parity and stop-bit popups; a change takes effect
    // the next time a port is chosen.
    int baudRow() const { return m_baudRow; }
    int parityRow() const { return m_parityRow; }
    int stopBitsRow() const { return m_stopBitsRow; }
    void setSettingsRows(int baud, int parity, int stopBits);
    SerialSettings settingsShown() const;

    // The opening: the popups as the preferences left them, and the
    // watchdog, whose first tick builds the port list.
    void start();
    // The closing: the choices kept, the port closed, nothing more opened.
    void storeSettings();
    void close();

    // A row chosen, by the user or by the program (-1: none).
    void pumPoort_SelectionChanged(int row);
    // A row chosen by the user, also the one selected already.
    void pumPoort_Activated(int row);
    void timWatchdog_Action();
    void updateSerialPorts();
    static QString approvedPortName(const QString &name);
    // "Close Serial port".
    void FileDisconnectUSB();
    // The application lost or regained the user's focus.
    void applicationDeactivated();
    void applicationActivated();

    QTimer &timWatchdog() { return m_watchdog; }

signals:
    // The rows, their details or whether the list is enabled changed.
    void portsChanged();
    void selectionChanged(int row);
    void tooltipChanged(const QString &tooltip);
    void settingsRowsChanged();
    void status(const LinkStatus &status);
    // An opening failed: the window beeps.
    void openingFailed();

private:
    void select(int row);
    void rebuildPortList();
    void restoreSettingsRows();
    void reopenLostPort(const QStringList &present);
    void portReopened();
    void portLost();
    void failed(const QString &name);

    LinkRouter &m_router;
    PanelSession &m_session;
    PanelSettings &m_settings;
    std::unique_ptr<SerialDeviceList> m_devices;
    QTimer m_watchdog;

    QStringList m_rows;
    int m_selected = -1;
    bool m_listEnabled = false;
    QString m_tooltip;
    int m_baudRow;
    int m_parityRow = 0;
    int m_stopBitsRow = 0;

    // The port last opened is the one in use: opened again with its settings
    // when the focus returns and, once lost, at each watchdog tick while its
    // device is there. "Close Serial port", a failed choice and the closing
    // of the window end this.
    bool m_portInUse = false;
    bool m_applicationActive = true;
    bool m_closed = false;
    // The title has said that the lost port is not found.
    bool m_lossShown = false;
};
