// SPDX-License-Identifier: MIT
#pragma once

#include "core/LinkStatus.h"
#include "core/PanelState.h"

#include <QObject>
#include <QString>

// The panel's side of the conversation with the controller: how the panel
// answers a message that reaches it (the handshake, the peer, the holes,
// lamps and balls count), and which command each control gives. It holds the
// panel's state and the peer's identity, and tells of changes and commands
// by signals; it never touches a widget or a link.
class PanelSession : public QObject
{
    Q_OBJECT
public:
    using Via = LinkStatus::Via;

    explicit PanelSession(QObject *parent = nullptr);

    const PanelState &state() const { return m_state; }
    // The identity token of the peer as received, or empty.
    const QString &connectedTo() const { return m_connectedTo; }
    // The link the peer named itself over.
    Via peerVia() const { return m_peerVia; }
    bool peerKnown() const { return !m_connectedTo.isEmpty(); }

    // A message that reached the panel over the link `via` (or from the
    // panel's own buttons, which count as the local link): the panel's
    // response. Listing it and echoing it are the router's.
    void interpret(const QString &message, Via via = Via::Local);

    // The controls. A command the user's control gives goes out through
    // command(); a test command with no playfield peer, and the panel's own
    // partial openings and bump, are fed to the panel through fed().
    void holePressed(int index, bool down);
    void controlPressed(const QString &command);
    void knobPressed(double x, double width);
    void testButtonPressed(const QString &command);
    void partialOpeningPressed(const QString &command);
    void bumpPressed();

    // The game buttons for a peer's token, or none.
    void updateSpecialInterface(const QString &name, bool on);
    // The peer is forgotten without a word from it (a link was closed by the
    // user, a new port was opened): no title of its own.
    void forgetPeer();
    // The peer of this link goes (its port was lost): as if it had sent the
    // disconnect notice.
    void peerGone(Via via);
    // Only the record of the peer of this link goes: the buttons stay as they are.
    void clearPeerOf(Via via);

signals:
    void stateChanged(const PanelState &state);
    // A command from a control, the user's doing.
    void command(const QString &command);
    // An answer the panel gives on its own (the handshake).
    void answer(const QString &command);
    // A message the panel feeds to itself, as if the controller had sent it.
    void fed(const QString &message);
    // The peer named itself or took its leave: the title says so.
    void status(const LinkStatus &status);

private:
    void peerIdentified(const QString &token, Via via);
    void disconnected();
    void releaseHoles(int first, int step);
    void changed(const PanelState &before);

    PanelState m_state;
    QString m_connectedTo;
    Via m_peerVia = Via::Local;
};
