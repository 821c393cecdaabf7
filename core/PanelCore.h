// SPDX-License-Identifier: MIT
#pragma once

#include "core/LinkRouter.h"
#include "core/LinkStatus.h"
#include "core/PanelSession.h"
#include "core/PanelSettings.h"
#include "core/SerialPortController.h"
#include "core/StartOptions.h"
#include "core/TrafficRecorder.h"

#include <QObject>

#include <functional>
#include <memory>

class SerialDevice;
class SerialDeviceList;

// The panel without its window: the session, the traffic record, the link
// router with both transports, the serial port controller and the settings,
// created and connected here, opened and closed in their order. The program,
// the tests and the benchmarks start this one object; the window shows it.
class PanelCore : public QObject
{
    Q_OBJECT
public:
    // With the system's serial ports.
    explicit PanelCore(QObject *parent = nullptr);
    // With the serial port and device list given (tests use fakes).
    PanelCore(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
              QObject *parent = nullptr);
    ~PanelCore() override;

    // What the command line asks of this run; given before open().
    void setStartOptions(const StartOptions &options) { m_settings.setStartOptions(options); }

    // The opening, in order: the preferences, the serial settings, the
    // traffic list's bound, time column and log, the watchdog, and the local
    // link on the shared folder in this application-data folder (the user's
    // own when empty).
    void open(const QString &applicationDataFolder = QString());
    // The window was shown for the first time: the local link starts, also
    // where the desktop gives a new window no focus.
    void windowShown();
    // The window became the active window.
    void windowActivated();
    // The ordered closing: the disconnect notice, the settings kept and
    // written, the log's last rows, the port closed. storeWindows keeps the
    // windows' places in the preferences before they are written.
    void close(const std::function<void()> &storeWindows = {});
    bool isClosed() const { return m_closed; }

    PanelSession &session() { return m_session; }
    TrafficRecorder &traffic() { return m_traffic; }
    LinkRouter &router() { return *m_router; }
    SerialPortController &ports() { return *m_ports; }
    PanelSettings &settings() { return m_settings; }
    // The title's status: the last any part of the panel gave.
    const LinkStatus &status() const { return m_status; }

signals:
    void statusChanged(const LinkStatus &status);

private:
    void setStatus(const LinkStatus &status);

    PanelSettings m_settings;
    PanelSession m_session;
    TrafficRecorder m_traffic;
    std::unique_ptr<LinkRouter> m_router;
    std::unique_ptr<SerialPortController> m_ports;
    LinkStatus m_status;
    bool m_shown = false;
    bool m_closed = false;
};
