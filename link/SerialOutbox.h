// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <deque>

// The messages waiting for the serial port to take them, oldest first. A
// controller that stops reading must not make the program grow without end:
// past kBound bytes the oldest whole messages are dropped, so that what does
// go out is never part of a message (a frame cut in two would read as another
// message at the other end).
class SerialOutbox
{
public:
    static constexpr qsizetype kBound = 64 * 1024;

    // Queues a message, dropping the oldest ones (the new one too, were it
    // alone over the bound) until the queue fits again.
    void push(const QByteArray &message);
    bool isEmpty() const { return m_messages.empty(); }
    const QByteArray &first() const { return m_messages.front(); }
    QByteArray takeFirst();
    // Drops everything still waiting; counted like any other drop.
    void clear();

    // Bytes waiting, at most kBound.
    qsizetype bytes() const { return m_bytes; }
    // Messages dropped since the last takeDropped().
    int dropped() const { return m_dropped; }
    int takeDropped();

private:
    std::deque<QByteArray> m_messages;
    qsizetype m_bytes = 0;
    int m_dropped = 0;
};
