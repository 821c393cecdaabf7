// SPDX-License-Identifier: MIT
#include "core/PanelCore.h"

#include "base/UserFolders.h"
#include "link/SerialDevice.h"
#include "link/SerialDeviceList.h"
#include "link/SerialQtDevice.h"
#include "link/SerialSystemDeviceList.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficPreferences.h"

PanelCore::PanelCore(QObject *parent)
    : PanelCore(std::make_unique<SerialQtDevice>(), std::make_unique<SerialSystemDeviceList>(), parent)
{
}

PanelCore::PanelCore(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
                     QObject *parent)
    : QObject(parent)
{
    m_router = std::make_unique<LinkRouter>(m_session, m_traffic, std::move(serialDevice));
    m_ports = std::make_unique<SerialPortController>(*m_router, m_session, m_settings, std::move(serialDevices));

    connect(&m_session, &PanelSession::status, this, &PanelCore::setStatus);
    connect(m_router.get(), &LinkRouter::status, this, &PanelCore::setStatus);
    connect(m_ports.get(), &SerialPortController::status, this, &PanelCore::setStatus);
}

PanelCore::~PanelCore()
{
    // The port controller looks at the router's serial port to the end.
    m_ports.reset();
    m_router.reset();
}

void PanelCore::setStatus(const LinkStatus &status)
{
    m_status = status;
    emit statusChanged(status);
}

void PanelCore::open(const QString &applicationDataFolder)
{
    m_settings.open();
    // A preference found unusable is replaced by its default and named in a notice row.
    QStringList notices;
    XMLPreferences &prefs = m_settings.preferences();
    const StartOptions &options = m_settings.startOptions();
    TrafficModel *model = m_traffic.model();
    model->setMaxRows(TrafficPreferences::maxRows(prefs, options.trafficMaxRows, &notices));
    model->setTimeColumnShown(m_settings.trafficTimeColumn());
    const QString log = m_settings.trafficLogFile();
    if (!log.isEmpty()) {
        // Never into the preferences file or the shared folder: the log would destroy them.
        const QString folder = UserFolders::exchangeFolder(
            applicationDataFolder.isEmpty() ? UserFolders::applicationData() : applicationDataFolder);
        m_traffic.startLog(log, TrafficPreferences::logOptions(prefs, options.logMaxBytes,
                                                                 {prefs.prefFilePath(), folder}, &notices));
    }
    for (const QString &text : std::as_const(notices))
        m_traffic.notice(text);
    m_ports->start();
    m_router->openLocal(applicationDataFolder.isEmpty() ? UserFolders::applicationData() : applicationDataFolder);
}

void PanelCore::windowShown()
{
    if (m_shown)
        return;
    m_shown = true;
    m_router->updateLocal();
}

void PanelCore::windowActivated()
{
    m_router->updateLocal();
}

void PanelCore::close(const std::function<void()> &storeWindows)
{
    // Every step runs even when one before it failed: a missing shared
    // folder must not cost the user the settings written below.
    m_router->closing();
    m_ports->storeSettings();
    if (storeWindows)
        storeWindows();
    // Set by the menu bar when opened with Control and Alt held; never kept.
    m_settings.setCreator(false);
    if (m_settings.startOptions().writePreferences)
        m_settings.write();
    m_closed = true;
    m_traffic.finish();
    m_ports->close();
}
