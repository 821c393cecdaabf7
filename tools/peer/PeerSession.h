// SPDX-License-Identifier: MIT
#pragma once

#include "tools/peer/PeerStep.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QQueue>
#include <QTimer>

#include <chrono>
#include <optional>

class PeerChannel;
class QIODevice;

// Plays the controller over a channel: announces its token, answers every
// probe with it, runs the steps in order and prints each message the panel
// sends on a line of its own, behind the time of day.
class PeerSession : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};
    // Messages kept for a later "wait-for"; older ones are dropped.
    static constexpr qsizetype kBacklogLimit = 100000;

    enum ExitCode { Done = 0, LinkFailed = 1, WaitTimedOut = 2 };

    PeerSession(PeerChannel &channel, QIODevice &out, QObject *parent = nullptr);

    void setToken(const QByteArray &token) { m_token = token; }
    // Shows each received message as hexadecimal bytes instead of text.
    void setHex(bool hex) { m_hex = hex; }
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }

    // Steps run in the order they are added, also after start().
    void addStep(const PeerStep &step);
    // Sends the token and starts running the steps.
    void start();

signals:
    // The session is over: an "exit" step, a wait that timed out, or a broken link.
    void finished(int exitCode);
    // Something for the user that is not a message from the panel.
    void notice(const QString &text);

private:
    void runSteps();
    void receive(const QByteArray &message);
    bool takeFromBacklog(const QByteArray &message);
    void pauseEnded();
    void waitTimedOut();
    void linkFailed(const QString &reason);
    void exitWhenSent();
    void sentBeforeExit();
    void finish(int exitCode);

    PeerChannel &m_channel;
    QIODevice &m_out;
    QByteArray m_token;
    bool m_hex = false;
    std::chrono::milliseconds m_waitLimit = kDefaultWaitLimit;

    QQueue<PeerStep> m_steps;
    bool m_started = false;
    bool m_finished = false;
    // The step that holds up the others: a sleep, a wait-for, or an exit
    // waiting for the last messages to leave.
    std::optional<PeerStep> m_pausedAt;
    QTimer m_pause;
    // Messages received and not yet passed by a "wait-for".
    QByteArrayList m_backlog;
};
