// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

// Logout, shutdown, `kill` and Ctrl+C in a terminal send SIGTERM, SIGHUP or
// SIGINT, which would end the program on the spot: no closing notice for the
// controller, no preferences written, a serial lock file left behind. Here
// the first of them reaches the event loop as a signal of Qt's, so that the
// program closes as closing its window does; a second one ends it at once.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
