// SPDX-License-Identifier: MIT
#include "core/PanelSession.h"

#include "link/LinkProtocol.h"

namespace Proto = LinkProtocol;

PanelSession::PanelSession(QObject *parent) : QObject(parent) {}

void PanelSession::changed(const PanelState &before)
{
    if (m_state != before)
        emit stateChanged(m_state);
}

void PanelSession::interpret(const QString &message, Via via)
{
    const PanelState before = m_state;
    // Identity tokens and the balls count are tested before the fixed texts, so a message matching
    // one of them is never read as a command.
    if (Proto::isIdentityToken(message)) {
        peerIdentified(message, via);
    } else if (Proto::isBallsCount(message)) {
        m_state.balls = Proto::ballsCountCharacter(message);
    } else if (Proto::sameText(message, Proto::kProbe)) {
        // The own token always answers a probe; the probe is sent back only while no peer is
        // known.
        emit answer(Proto::kOwnToken);
        if (m_connectedTo.isEmpty())
            emit answer(Proto::kProbe);
    } else if (Proto::sameText(message, Proto::kDisconnect)) {
        disconnected();
    } else if (Proto::sameText(message, Proto::kOpenKeepOdd)) {
        // Holes 2, 4 … 24 are released and the odd ones stay down; the flag makes the next
        // ballboard-opening message a no-op, once.
        m_state.neglectOpenBB = true;
        releaseHoles(2, 2);
    } else if (Proto::sameText(message, Proto::kOpenKeepEven)) {
        m_state.neglectOpenBB = true;
        // Holes 1, 3 … 25 are released and the even ones stay down, with the same one-time skip of
        // the next ballboard opening.
        releaseHoles(1, 2);
    } else if (Proto::sameText(message, Proto::kOpenBallboard)) {
        // The skipped message clears the flag; without a pending partial opening every hole 1 to
        // 25 is released.
        if (m_state.neglectOpenBB)
            m_state.neglectOpenBB = false;
        else
            releaseHoles(1, 1);
    } else if (Proto::sameText(message, Proto::kReset)) {
        // Reset leaves neglectOpenBB as it was; only holes, lamps and balls are restored.
        releaseHoles(1, 1);
        m_state.yellowLamp = PanelState::Lamp::Dark;
        m_state.redLamp = PanelState::Lamp::Dark;
        m_state.balls = u'0';
    } else if (Proto::sameText(message, Proto::kYellowLightOn)) {
        m_state.yellowLamp = PanelState::Lamp::Lit;
    } else if (Proto::sameText(message, Proto::kYellowLightOff)) {
        m_state.yellowLamp = PanelState::Lamp::Dark;
    } else if (Proto::sameText(message, Proto::kRedLightOn)) {
        m_state.redLamp = PanelState::Lamp::Lit;
    } else if (Proto::sameText(message, Proto::kRedLightOff)) {
        m_state.redLamp = PanelState::Lamp::Dark;
    }
    changed(before);
}

void PanelSession::peerIdentified(const QString &token, Via via)
{
    // The status goes out before the token is stored, so a listener reading connectedTo() still
    // sees the previous peer.
    emit status(LinkStatus(LinkStatus::Kind::PeerConnected, token, via));
    m_connectedTo = token;
    m_peerVia = via;
    updateSpecialInterface(token, true);
    // A playfield peer does not enable the cabinet front; any other named peer does.
    if (!Proto::isPlayfieldPeer(token))
        m_state.cabinetFrontEnabled = true;
}

void PanelSession::disconnected()
{
    // The PeerClosed status names the token still held, so the token is cleared only after it is
    // emitted.
    updateSpecialInterface(QString(), false);
    emit status(LinkStatus(LinkStatus::Kind::PeerClosed, m_connectedTo));
    m_state.cabinetFrontEnabled = false;
    m_connectedTo.clear();
}

void PanelSession::updateSpecialInterface(const QString &name, bool on)
{
    const PanelState before = m_state;
    // Both flags drop first, so a new peer never keeps the previous game's buttons; a name holding
    // both kinds of text gets only the bump.
    m_state.bumpShown = false;
    m_state.partialOpeningsShown = false;
    if (on) {
        if (Proto::containsText(name, Proto::kGameHiFi))
            m_state.bumpShown = true;
        else if (Proto::containsText(name, Proto::kGamePalmSprings) || Proto::containsText(name, Proto::kGameSurfClub) ||
                 Proto::containsText(name, Proto::kGameIceFrolics))
            m_state.partialOpeningsShown = true;
    }
    changed(before);
}

void PanelSession::forgetPeer()
{
    updateSpecialInterface(QString(), false);
    m_connectedTo.clear();
}

void PanelSession::peerGone(Via via)
{
    // Only the peer that named itself over this link is dropped; with no peer known nothing
    // happens.
    if (m_peerVia != via || m_connectedTo.isEmpty())
        return;
    const PanelState before = m_state;
    // disconnected() may already have emitted through updateSpecialInterface; this call covers the
    // cabinet front, which it changes afterwards.
    disconnected();
    changed(before);
}

void PanelSession::clearPeerOf(Via via)
{
    if (m_peerVia == via)
        m_connectedTo.clear();
}

void PanelSession::releaseHoles(int first, int step)
{
    // For example (2, 2) visits 2, 4 … 24 and (1, 1) every hole; bit 0 is never touched.
    for (int index = first; index <= 25; index += step)
        m_state.setHole(index, false);
}

void PanelSession::holePressed(int index, bool down)
{
    const PanelState before = m_state;
    m_state.setHole(index, down);
    changed(before);
    // A command goes out only on the press, after the state change has been reported.
    if (down)
        emit command(Proto::holeCommand(index));
}

void PanelSession::controlPressed(const QString &command)
{
    emit this->command(command);
}

void PanelSession::knobPressed(double x, double width)
{
    // The midpoint counts as the right half: width 100 and x 50 give ">".
    emit command(x < width / 2.0 ? QStringLiteral("<") : QStringLiteral(">"));
}

void PanelSession::testButtonPressed(const QString &command)
{
    // A playfield peer receives the test command; otherwise the panel feeds it to itself.
    if (Proto::isPlayfieldPeer(m_connectedTo))
        emit this->command(command);
    else
        emit fed(command);
}

void PanelSession::partialOpeningPressed(const QString &command)
{
    // The partial opening is fed before the ballboard opening is sent or fed.
    emit fed(command);
    testButtonPressed(Proto::kOpenBallboard);
}

void PanelSession::bumpPressed()
{
    emit fed(Proto::kBump);
}
