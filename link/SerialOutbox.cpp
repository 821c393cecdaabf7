// SPDX-License-Identifier: MIT
#include "link/SerialOutbox.h"

#include <utility>

void SerialOutbox::push(const QByteArray &message)
{
    m_messages.push_back(message);
    m_bytes += message.size();
    // Example: 60000 bytes queued in one message, then 10000 pushed, gives 70000, over 65536; the
    // 60000-byte message goes and 10000 remain.
    while (m_bytes > kBound) {
        m_bytes -= m_messages.front().size();
        m_messages.pop_front();
        ++m_dropped;
    }
}

// Only on a non-empty queue, since front() of an empty deque is undefined.
QByteArray SerialOutbox::takeFirst()
{
    QByteArray message = std::move(m_messages.front());
    m_messages.pop_front();
    m_bytes -= message.size();
    return message;
}

void SerialOutbox::clear()
{
    m_dropped += int(m_messages.size());
    // A fresh deque: the old one's blocks go back at once.
    std::deque<QByteArray>().swap(m_messages);
    m_bytes = 0;
}

int SerialOutbox::takeDropped()
{
    // Reports the count and resets it in one step.
    return std::exchange(m_dropped, 0);
}
