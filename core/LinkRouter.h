// SPDX-License-Identifier: MIT
#pragma once

#include "core/LinkStatus.h"
#include "core/TrafficRecorder.h"
#include "link/LinkHost.h"
#include "link/Pelvoran.h"
#include "traffic/TrafficRow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class PanelSession;
class SerialDevice;
class clsSerialUSB;

// Where messages go: the one exit for every command (send), the one entry
// for every message that reaches the panel (receive), and both transports
// with the state they share. A command goes to the serial port while one is
// in use, else to the local link while it is active; one that no link takes
// is a notice row, never a sent row. A message that reaches the panel from
// the local link or the panel's own buttons is written back on the local
// link when it belongs to the echo set, and listed as a sent row of the
// panel's own: the list holds every message that crosses a link.
class LinkRouter : public QObject, public LinkHost
{
    Q_OBJECT
public:
    using Encoding = TrafficRecorder::Encoding;

    LinkRouter(PanelSession &session, TrafficRecorder &traffic, std::unique_ptr<SerialDevice> serialDevice,
               QObject *parent = nullptr);
    ~LinkRouter() override;

    // serialDeviceInitialized, QMXlocalControl and HGVfolder.
    Pelvoran &link() { return m_link; }
    clsSerialUSB &serialUSB() { return *m_serial; }

    // The local link on the shared folder in this application-data folder.
    void openLocal(const QString &applicationDataFolder);
    // The window was shown, or became the active window: the local link is
    // switched on unless a serial port is in use, and off while one is.
    void updateLocal();

    void send(const QString &command, TrafficRow::Origin origin);
    // Whether send would take a command now; when not, why.
    bool takesCommands(QString *whyNot = nullptr) const;
    // Milliseconds since a probe last went out on a link, -1 if none has.
    qint64 msSinceProbe() const { return m_sinceProbe.isValid() ? m_sinceProbe.elapsed() : -1; }
    // What waits for the local link goes out now rather than at its next
    // turn: a player that answers the controller at once costs a ball one
    // exchange, not a turn of 50 ms.
    void flushLocal();
    void receive(const QString &message, TrafficRow::Link link, Encoding encoding, const QByteArray &bytes = {});

    // What the transports call. A command of theirs counts as the user's
    // (the disconnect notice of "Close local connection"); a probe never does.
    void send(const QString &command) override { send(command, TrafficRow::Origin::User); }
    void handleReceived(const QString &message) override;
    void handleReceivedBytes(const QString &message) override;
    void localLinkState(LocalLinkState state) override;
    void notice(const QString &text) override;
    // A single-character message cut from the serial input, with its bytes
    // when they are more than its one byte.
    void handleMessage(const QString &message, const QByteArray &bytes = {});

    // "Open local connection" and "Close local connection".
    void connectLocal();
    void disconnectLocal();
    // The closing: the disconnect notice on whichever link takes it, and in
    // "fromQMX" too, since no further exchange takes place.
    void closing();

signals:
    void status(const LinkStatus &status);
    // A message reached the panel and the panel has acted on it: every
    // message of the controller, from either link, and those the panel's
    // own buttons feed to it (link Panel).
    void messageReached(const QString &message, TrafficRow::Link link);

private:
    void serialFrame(const QString &frame);
    void messagesDropped(int count);
    // Why no link takes a command now.
    QString notSentReason() const;

    PanelSession &m_session;
    TrafficRecorder &m_traffic;
    Pelvoran m_link;
    clsSerialUSB *m_serial = nullptr;
    QElapsedTimer m_sinceProbe;
};
