// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Reads lines from a file descriptor (standard input) as they are typed,
// without blocking the event loop.
class PeerLineReader : public QObject
{
    Q_OBJECT
public:
    explicit PeerLineReader(int descriptor, QObject *parent = nullptr);

signals:
    // One line, without its line end, decoded as UTF-8.
    void line(const QString &text);
    // End of input; a last line without a line end has been given before.
    void ended();

private:
    void readAvailable();

    int m_descriptor;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};
