// SPDX-License-Identifier: MIT
#include "tools/peer/PeerSession.h"

#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerText.h"

#include <QIODevice>
#include <QTime>

namespace {

// receive answers this single byte with the token, but only when a token is set.
const QByteArray kProbe = "?";

} // namespace

PeerSession::PeerSession(PeerChannel &channel, QIODevice &out, QObject *parent)
    : QObject(parent), m_channel(channel), m_out(out)
{
    // One timer serves sleeps, waits and the exit wait. m_pausedAt tells pauseEnded which of them
    // ran out.
    m_pause.setSingleShot(true);
    connect(&m_channel, &PeerChannel::received, this, &PeerSession::receive);
    connect(&m_channel, &PeerChannel::failed, this, &PeerSession::linkFailed);
    // drained is what ends an exit that is waiting for its last messages to leave.
    connect(&m_channel, &PeerChannel::drained, this, &PeerSession::sentBeforeExit);
    connect(&m_pause, &QTimer::timeout, this, &PeerSession::pauseEnded);
}

void PeerSession::addStep(const PeerStep &step)
{
    // Blank lines and comments parse as Skip and are dropped here, so the queue holds only steps
    // that act.
    if (step.kind == PeerStep::Kind::Skip)
        return;
    m_steps.enqueue(step);
    // Before start() steps only queue up. Afterwards, a step added to an idle session runs at
    // once; while a pause holds, it waits in the queue.
    if (m_started)
        runSteps();
}

void PeerSession::start()
{
    m_started = true;
    // The token goes out before any step.
    if (!m_token.isEmpty())
        m_channel.send(m_token);
    runSteps();
}

void PeerSession::runSteps()
{
    // Sends follow one another without delay. A Sleep, a WaitFor not yet met, or an exit still
    // waiting sets m_pausedAt, and that ends the loop until the timer or a message clears it.
    while (!m_finished && !m_pausedAt && !m_steps.isEmpty()) {
        const PeerStep step = m_steps.dequeue();
        switch (step.kind) {
        case PeerStep::Kind::Send:
            m_channel.send(step.message);
            break;
        case PeerStep::Kind::Sleep:
            m_pausedAt = step;
            m_pause.start(step.pause);
            break;
        case PeerStep::Kind::WaitFor:
            if (!takeFromBacklog(step.message)) {
                m_pausedAt = step;
                // Reaching the wait limit is a timeout: pauseEnded routes it to waitTimedOut.
                m_pause.start(m_waitLimit);
            }
            break;
        case PeerStep::Kind::Exit:
            exitWhenSent();
            break;
        case PeerStep::Kind::Skip:
            break;
        }
    }
}

void PeerSession::receive(const QByteArray &message)
{
    if (m_finished)
        return;
    const QString shown = m_hex ? PeerText::hex(message) : PeerText::printable(message);
    // Every message is printed, whatever is pending, even before start().
    m_out.write((QTime::currentTime().toString(u"HH:mm:ss.zzz") + u' ' + shown + u'\n').toUtf8());

    if (message == kProbe && !m_token.isEmpty())
        m_channel.send(m_token);

    // With 100000 messages kept, the oldest one is dropped, so a wait-for cannot match a message
    // that old.
    if (m_backlog.size() >= kBacklogLimit)
        m_backlog.removeFirst();
    m_backlog.append(message);
    // A pending wait is checked against each new message. On a match the timer is stopped so that
    // it does not later report a timeout for a wait that was met.
    if (m_pausedAt && m_pausedAt->kind == PeerStep::Kind::WaitFor && takeFromBacklog(m_pausedAt->message)) {
        m_pause.stop();
        m_pausedAt.reset();
        runSteps();
    }
}

// A wait is met by the first matching message since the previous wait, also
// one that came before the wait began: the panel's answer may be quicker than
// the script.
bool PeerSession::takeFromBacklog(const QByteArray &message)
{
    const qsizetype at = m_backlog.indexOf(message);
    if (at < 0)
        return false;
    // Everything up to and including the match goes. Example: the backlog [a, b, a] waiting for a
    // becomes [b, a], so a second wait for a needs the second copy.
    m_backlog.remove(0, at + 1);
    return true;
}

void PeerSession::pauseEnded()
{
    // The pause may already have been cleared by a matching message or by finish.
    if (!m_pausedAt)
        return;
    if (m_pausedAt->kind == PeerStep::Kind::WaitFor) {
        waitTimedOut();
        return;
    }
    if (m_pausedAt->kind == PeerStep::Kind::Exit) {
        emit notice(QStringLiteral("messages not taken up by the panel within %1 ms").arg(m_waitLimit.count()));
        finish(WaitTimedOut);
        return;
    }
    // Only a sleep reaches this point: the queue goes on where it stopped.
    m_pausedAt.reset();
    runSteps();
}

void PeerSession::waitTimedOut()
{
    emit notice(QStringLiteral("the panel did not send %1 within %2 ms")
                    .arg(PeerText::printable(m_pausedAt->message))
                    .arg(m_waitLimit.count()));
    finish(WaitTimedOut);
}

// Ending at once would lose messages the panel has not taken up yet.
void PeerSession::exitWhenSent()
{
    // When the channel has nothing unsent, the exit is immediate.
    if (!m_channel.hasPending()) {
        finish(Done);
        return;
    }
    m_pausedAt = PeerStep{PeerStep::Kind::Exit};
    m_pause.start(m_waitLimit);
}

void PeerSession::sentBeforeExit()
{
    // drained can also come after ordinary sends. It only ends the session while an exit waits and
    // nothing is left to send.
    if (m_pausedAt && m_pausedAt->kind == PeerStep::Kind::Exit && !m_channel.hasPending())
        finish(Done);
}

void PeerSession::linkFailed(const QString &reason)
{
    emit notice(QStringLiteral("link lost: %1").arg(reason));
    finish(LinkFailed);
}

void PeerSession::finish(int exitCode)
{
    // Timeouts, link failures and drained can all end the session. The flag makes finished emitted
    // only once, and it stops receive and runSteps afterwards.
    if (m_finished)
        return;
    m_finished = true;
    m_pause.stop();
    emit finished(exitCode);
}
