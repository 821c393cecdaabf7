// SPDX-License-Identifier: MIT
#include "core/SerialPortController.h"

#include "core/LinkRouter.h"
#include "core/PanelSession.h"
#include "core/PanelSettings.h"
#include "link/LinkProtocol.h"
#include "link/SerialDeviceList.h"
#include "link/clsSerialUSB.h"

namespace Proto = LinkProtocol;
using Kind = LinkStatus::Kind;

SerialPortController::SerialPortController(LinkRouter &router, PanelSession &session, PanelSettings &settings,
                                           std::unique_ptr<SerialDeviceList> devices, QObject *parent)
    : QObject(parent), m_router(router), m_session(session), m_settings(settings), m_devices(std::move(devices)),
      m_baudRow(PanelSettings::kDefaultBaudRow)
{
    m_watchdog.setObjectName(QStringLiteral("timWatchdog"));
    m_watchdog.setInterval(kWatchdogPeriod);
    connect(&m_watchdog, &QTimer::timeout, this, &SerialPortController::timWatchdog_Action);
    connect(&m_router.serialUSB(), &clsSerialUSB::PortLost, this, &SerialPortController::portLost);
}

SerialPortController::~SerialPortController() = default;

void SerialPortController::setSettingsRows(int baud, int parity, int stopBits)
{
    m_baudRow = baud;
    m_parityRow = parity;
    m_stopBitsRow = stopBits;
}

SerialSettings SerialPortController::settingsShown() const
{
    return SerialSettings::fromTexts(m_baudRow, SerialSettings::parityTexts().value(m_parityRow),
                                     SerialSettings::stopBitsTexts().value(m_stopBitsRow));
}

void SerialPortController::start()
{
    restoreSettingsRows();
    // Its first tick, 3000 ms from now, builds the port list and opens the saved port.
    m_watchdog.start();
}

// A run that never sees an adapter must not overwrite the saved serial
// settings with the layout's defaults at its closing.
void SerialPortController::restoreSettingsRows()
{
    m_baudRow = m_settings.serialRow(QStringLiteral("pumBaud"), m_baudRow, int(SerialSettings::rateTexts().size()));
    m_parityRow =
        m_settings.serialRow(QStringLiteral("pumParity"), m_parityRow, int(SerialSettings::parityTexts().size()));
    m_stopBitsRow = m_settings.serialRow(QStringLiteral("pumStopbits"), m_stopBitsRow,
                                         int(SerialSettings::stopBitsTexts().size()));
    emit settingsRowsChanged();
}

void SerialPortController::storeSettings()
{
    if (!selectedText().trimmed().isEmpty())
        m_settings.setPort(m_selected, selectedText());
    m_settings.setSerialRows(m_baudRow, m_parityRow, m_stopBitsRow);
}

void SerialPortController::close()
{
    // Nothing talks on the port after the window has gone, even when another
    // window keeps the program running and the focus comes back.
    m_closed = true;
    m_portInUse = false;
    m_router.serialUSB().close();
    m_router.link().serialDeviceInitialized = false;
    m_watchdog.stop();
}

void SerialPortController::select(int row)
{
    if (row == m_selected)
        return;
    m_selected = row;
    emit selectionChanged(row);
    pumPoort_SelectionChanged(row);
}

void SerialPortController::updateSerialPorts()
{
    // While the rows are rebuilt no row is selected and nothing opens.
    portinfo.clear();
    m_rows.clear();
    for (const SerialDeviceInfo &device : m_devices->devices()) {
        m_rows << device.name;
        portinfo << device.tooltip();
    }
    m_selected = -1;
    m_listEnabled = true;
    emit portsChanged();
    emit selectionChanged(-1);
}

QString SerialPortController::approvedPortName(const QString &name)
{
    return name;
}

void SerialPortController::pumPoort_SelectionChanged(int row)
{
    m_selected = row;
    if (row < 0)
        return;
    m_router.link().serialDeviceInitialized = false;
    const QString name = m_rows.value(row);
    if (!m_router.serialUSB().open(name, settingsShown())) {
        failed(name);
        return;
    }
    emit status(LinkStatus(Kind::SerialOpened, name));
    m_router.link().serialDeviceInitialized = true;
    m_portInUse = true;
    m_lossShown = false;
    m_tooltip = portinfo.value(row);
    emit tooltipChanged(m_tooltip);
    // One peer at a time: the new port's peer has yet to identify itself.
    m_session.forgetPeer();
}

void SerialPortController::pumPoort_Activated(int row)
{
    // Choosing the selected row again changes no selection, so no other
    // handler runs: the port is opened again (after a loss, or with new
    // settings) unless it is in use with the settings shown.
    if (row < 0 || row != m_selected)
        return;
    const clsSerialUSB &serial = m_router.serialUSB();
    if (m_router.link().serialDeviceInitialized && serial.isOpen() && serial.portName() == m_rows.value(row) &&
        serial.settings() == settingsShown())
        return;
    pumPoort_SelectionChanged(row);
}

// A port held by another program is in use, not broken; either way the
// system's reason goes into a notice row.
void SerialPortController::failed(const QString &name)
{
    emit openingFailed();
    const SerialOpenFailure failure = m_router.serialUSB().openFailure();
    emit status(LinkStatus(failure.kind == SerialOpenFailure::Kind::InUse ? Kind::SerialInUse : Kind::SerialOpenFailed,
                           name));
    if (!failure.reason.isEmpty())
        m_router.notice(QStringLiteral("Serial port %1 did not open: %2.").arg(LinkStatus::shown(name), failure.reason));
    // The local link, and its peer, go on as before.
    m_session.clearPeerOf(LinkStatus::Via::Serial);
    m_router.link().serialDeviceInitialized = false;
    m_portInUse = false;
    select(-1);
}

void SerialPortController::timWatchdog_Action()
{
    if (m_selected >= 0 && !m_session.peerKnown() && m_router.link().serialDeviceInitialized)
        m_router.send(Proto::kProbe, TrafficRow::Origin::Auto);

    // Rebuilt when the devices change, also when one is swapped for another.
    const QStringList present = m_devices->names();
    if (m_rows != present)
        rebuildPortList();
    reopenLostPort(present);
}

void SerialPortController::rebuildPortList()
{
    updateSerialPorts();
    restoreSettingsRows();
    const QString saved = approvedPortName(m_settings.savedPortName());
    if (const int row = int(m_rows.indexOf(saved)); row >= 0) {
        select(row);
        return;
    }
    select(-1);
    // An open port stops being used here; a lost one is still waited for.
    if (m_router.link().serialDeviceInitialized)
        m_portInUse = false;
    m_router.link().serialDeviceInitialized = false;
    // A peer of the local link has nothing to do with the serial ports.
    m_session.clearPeerOf(LinkStatus::Via::Serial);
    if (saved != Proto::kProbe)
        emit status(LinkStatus(Kind::SerialNotFound, saved));
}

// A port lost while in use, by a board that reset its USB say, comes back
// under the same name, often before the list has seen it go.
void SerialPortController::reopenLostPort(const QStringList &present)
{
    clsSerialUSB &serial = m_router.serialUSB();
    if (!m_portInUse || m_closed || !m_applicationActive || serial.isOpen())
        return;
    const QString name = serial.portName();
    if (!present.contains(name)) {
        if (!m_lossShown)
            emit status(LinkStatus(Kind::SerialNotFound, name));
        m_lossShown = true;
        return;
    }
    // A refusal is tried again at the next tick.
    if (serial.reopen())
        portReopened();
}

void SerialPortController::portReopened()
{
    m_router.link().serialDeviceInitialized = true;
    m_lossShown = false;
    const QString name = m_router.serialUSB().portName();
    if (const int row = int(m_rows.indexOf(name)); row >= 0 && row != m_selected) {
        m_selected = row;
        emit selectionChanged(row);
    }
    // The serial link takes over from the local one, and so does its peer.
    if (m_session.peerKnown() && m_session.peerVia() != LinkStatus::Via::Serial)
        m_session.forgetPeer();
    emit status(m_session.peerKnown() ? LinkStatus(Kind::PeerConnected, m_session.connectedTo(), LinkStatus::Via::Serial)
                                      : LinkStatus(Kind::SerialOpened, name));
    // The window may have been activated meanwhile and switched the local link on.
    m_router.updateLocal();
}

void SerialPortController::portLost()
{
    // The adapter went away, and its peer with it (a peer of the local link
    // stays). The port stays the one in use: the watchdog opens it again once
    // its device is there.
    m_lossShown = false;
    const QString name = m_router.serialUSB().portName();
    if (m_session.peerKnown() && m_session.peerVia() == LinkStatus::Via::Serial) {
        m_session.peerGone(LinkStatus::Via::Serial);
    } else if (m_portInUse && !m_devices->names().contains(name)) {
        emit status(LinkStatus(Kind::SerialNotFound, name));
        m_lossShown = true;
    }
}

void SerialPortController::FileDisconnectUSB()
{
    m_router.send(Proto::kDisconnect, TrafficRow::Origin::User);
    m_session.forgetPeer();
    m_router.link().serialDeviceInitialized = false;
    m_portInUse = false;
    emit status(LinkStatus(Kind::SerialClosed));
    select(-1);
}

void SerialPortController::applicationDeactivated()
{
    // The port is given up while another program has the focus, so that a
    // firmware uploader or a terminal can use it; the title must then not
    // claim it.
    m_applicationActive = false;
    clsSerialUSB &serial = m_router.serialUSB();
    const bool wasInUse = serial.isOpen() && m_router.link().serialDeviceInitialized && m_portInUse;
    serial.close();
    m_router.link().serialDeviceInitialized = false;
    if (wasInUse && !m_closed)
        emit status(LinkStatus(Kind::SerialReleased, serial.portName()));
}

void SerialPortController::applicationActivated()
{
    m_applicationActive = true;
    clsSerialUSB &serial = m_router.serialUSB();
    if (m_closed || !m_portInUse || serial.isOpen())
        return;
    if (serial.reopen()) {
        portReopened();
        return;
    }
    const QString name = serial.portName();
    if (m_devices->names().contains(name)) {
        failed(name);
        return;
    }
    // Gone while the focus was elsewhere: waited for at the watchdog's ticks.
    emit status(LinkStatus(Kind::SerialNotFound, name));
    m_lossShown = true;
}
