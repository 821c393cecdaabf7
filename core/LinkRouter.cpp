// SPDX-License-Identifier: MIT
#include "core/LinkRouter.h"

#include "core/PanelSession.h"
#include "link/LinkProtocol.h"
#include "link/SerialDevice.h"
#include "link/clsQMXlocalControl.h"
#include "link/clsSerialUSB.h"

namespace Proto = LinkProtocol;

// Wires the serial transport and the panel session to the router. Serial input always comes in on
// link Serial as Latin1. Of what the session gives, user commands go out as Origin User, its
// answers as Auto, and fed messages come in as if received on link Panel, decoded as UTF-8.
LinkRouter::LinkRouter(PanelSession &session, TrafficRecorder &traffic, std::unique_ptr<SerialDevice> serialDevice,
                       QObject *parent)
    : QObject(parent), m_session(session), m_traffic(traffic)
{
    // The serial transport shares m_link with the router and takes the device. As a child of the
    // router, Qt deletes it along with the router.
    m_serial = new clsSerialUSB(m_link, std::move(serialDevice), this);
    m_serial->setObjectName(QStringLiteral("serialUSB"));
    connect(m_serial, &clsSerialUSB::MessageReceived, this,
            [this](const QString &message, const QByteArray &bytes) { handleMessage(message, bytes); });
    // The Connected frame and multibyte strings both go through serialFrame, so they are listed
    // and interpreted like any other serial message.
    connect(m_serial, &clsSerialUSB::Connected, this, &LinkRouter::serialFrame);
    connect(m_serial, &clsSerialUSB::MultibyteStringReceived, this, &LinkRouter::serialFrame);
    connect(m_serial, &clsSerialUSB::MessagesDropped, this, &LinkRouter::messagesDropped);
    // What the panel gives: the user's commands, its own answers, and what
    // its buttons feed to it as if received.
    connect(&m_session, &PanelSession::command, this,
            [this](const QString &command) { send(command, TrafficRow::Origin::User); });
    connect(&m_session, &PanelSession::answer, this,
            [this](const QString &command) { send(command, TrafficRow::Origin::Auto); });
    connect(&m_session, &PanelSession::fed, this,
            [this](const QString &message) { receive(message, TrafficRow::Link::Panel, Encoding::Utf8); });
}

LinkRouter::~LinkRouter() = default;

void LinkRouter::openLocal(const QString &applicationDataFolder)
{
    // Assigning the pointer destroys any local control already open. The new one reports back
    // through this router as its LinkHost.
    m_link.QMXlocalControl = std::make_unique<clsQMXlocalControl>(m_link, *this, applicationDataFolder);
}

void LinkRouter::updateLocal()
{
    if (m_link.QMXlocalControl)
        m_link.QMXlocalControl->update();
}

// Checked in the same order as send. A serial port that is chosen but not open blocks the local
// link too. A local control that gives no reason of its own falls through to the general one.
QString LinkRouter::notSentReason() const
{
    if (m_link.serialDeviceInitialized)
        return QStringLiteral("the serial port is not open");
    if (const clsQMXlocalControl *local = m_link.QMXlocalControl.get()) {
        if (const QString reason = local->unavailableReason(); !reason.isEmpty())
            return reason;
    }
    return QStringLiteral("no link is open");
}

// The row is recorded before the write or the queueing, so it precedes anything the command
// provokes. m_sinceProbe restarts only when a probe actually leaves on a link.
void LinkRouter::send(const QString &command, TrafficRow::Origin origin)
{
    // Probes go out on their own, whoever asks for them.
    const bool probe = Proto::sameText(command, Proto::kProbe);
    if (probe)
        origin = TrafficRow::Origin::Auto;
    if (m_link.serialDeviceInitialized && m_serial->isOpen()) {
        m_traffic.sent(command, TrafficRow::Link::Serial, origin);
        m_serial->write(command);
        if (probe)
            m_sinceProbe.start();
        return;
    }
    clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    // Requires that no serial port is chosen. While one is chosen but closed, the command becomes
    // a notice, not a local send.
    if (!m_link.serialDeviceInitialized && local && local->isActive) {
        m_traffic.sent(command, TrafficRow::Link::Local, origin);
        // Queued commands go out at the local control's next turn, or sooner through flushLocal.
        local->commandsToSend.append(command);
        if (probe)
            m_sinceProbe.start();
        return;
    }
    m_traffic.notice(QStringLiteral("\"%1\" not sent: %2").arg(LinkStatus::shown(command), notSentReason()));
}

bool LinkRouter::takesCommands(QString *whyNot) const
{
    const clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    // Mirrors send: the serial state alone decides while a port is chosen.
    const bool takes = m_link.serialDeviceInitialized ? m_serial->isOpen() : local && local->isActive;
    if (!takes && whyNot)
        *whyNot = notSentReason();
    return takes;
}

void LinkRouter::flushLocal()
{
    clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    // Runs the local control's turn early only when something is queued, so an empty queue costs
    // nothing.
    if (!m_link.serialDeviceInitialized && local && local->isActive && !local->commandsToSend.isEmpty())
        local->timWatchdog();
}

void LinkRouter::receive(const QString &message, TrafficRow::Link link, Encoding encoding, const QByteArray &bytes)
{
    // Recording, then interpreting, then echoing, then the signal: listeners of messageReached see
    // the message after the panel has acted on it and after its echo row.
    m_traffic.received(message, link, encoding, bytes);
    m_session.interpret(message, link == TrafficRow::Link::Serial ? LinkStatus::Via::Serial : LinkStatus::Via::Local);
    // The echo crosses the link like any command: it is a row of its own.
    clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    // Echoes messages from links Local and Panel, never from Serial, and only while the local link
    // is active.
    if (link != TrafficRow::Link::Serial && local && local->isActive && Proto::isEchoed(message)) {
        m_traffic.sent(message, TrafficRow::Link::Local, TrafficRow::Origin::Auto);
        local->commandsToSend.append(message);
    }
    emit messageReached(message, link);
}

void LinkRouter::handleReceived(const QString &message)
{
    // Text from the local link counts as UTF-8. handleReceivedBytes below uses the same path,
    // marked as Latin1.
    receive(message, TrafficRow::Link::Local, Encoding::Utf8);
}

void LinkRouter::handleReceivedBytes(const QString &message)
{
    receive(message, TrafficRow::Link::Local, Encoding::Latin1);
}

void LinkRouter::handleMessage(const QString &message, const QByteArray &bytes)
{
    // Messages from the serial link act on the panel as local ones do, but
    // are not echoed onto the local link.
    receive(message, TrafficRow::Link::Serial, Encoding::Latin1, bytes);
}

void LinkRouter::serialFrame(const QString &frame)
{
    receive(frame, TrafficRow::Link::Serial, Encoding::Latin1);
}

void LinkRouter::localLinkState(LocalLinkState state)
{
    // Each local state maps to the status kind of the same name.
    switch (state) {
    case LocalLinkState::Ready:
        emit status(LinkStatus(LinkStatus::Kind::LocalReady));
        break;
    case LocalLinkState::Active:
        emit status(LinkStatus(LinkStatus::Kind::LocalActive));
        break;
    case LocalLinkState::OtherPanel:
        emit status(LinkStatus(LinkStatus::Kind::LocalOtherPanel));
        break;
    case LocalLinkState::Untrusted:
        emit status(LinkStatus(LinkStatus::Kind::LocalUntrusted));
        break;
    case LocalLinkState::Closed:
        emit status(LinkStatus(LinkStatus::Kind::LocalClosed));
        break;
    }
}

void LinkRouter::notice(const QString &text)
{
    m_traffic.notice(text);
}

void LinkRouter::messagesDropped(int count)
{
    // One message gets a singular sentence. Any other count uses the plural one with the number
    // filled in.
    notice(count == 1 ? QStringLiteral("1 message for the controller was dropped: the serial port took no more "
                                       "(the controller was not reading)")
                      : QStringLiteral("%1 messages for the controller were dropped, the oldest first: the serial "
                                       "port took no more (the controller was not reading)")
                            .arg(count));
}

void LinkRouter::connectLocal()
{
    // Without a local control, the request falls back to a probe through send, on whichever link
    // takes it.
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->connectLocal();
    else
        send(Proto::kProbe, TrafficRow::Origin::Auto);
}

void LinkRouter::disconnectLocal()
{
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->closeByUser();
    else
        send(Proto::kDisconnect, TrafficRow::Origin::User);
    // The peer is forgotten and LocalClosed is shown even when the disconnect could not be sent.
    m_session.forgetPeer();
    emit status(LinkStatus(LinkStatus::Kind::LocalClosed));
}

void LinkRouter::closing()
{
    // Sent as Auto, since the program sends it on its own. The notice in the shared folder is
    // written after it, because no later exchange will deliver it.
    send(Proto::kDisconnect, TrafficRow::Origin::Auto);
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->writeClosingNotice();
}
