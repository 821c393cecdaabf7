// SPDX-License-Identifier: MIT
#include "tools/peer/PeerLineReader.h"

#include <QString>

#include <unistd.h>

PeerLineReader::PeerLineReader(int descriptor, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_notifier(descriptor, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &PeerLineReader::readAvailable);
}

void PeerLineReader::readAvailable()
{
    char chunk[4096];
    const ssize_t count = ::read(m_descriptor, chunk, sizeof chunk);
    // End of input or a read error: the notifier is turned off so it stops firing, and an
    // unterminated tail is emitted as a last line before ended().
    if (count <= 0) {
        m_notifier.setEnabled(false);
        if (!m_pending.isEmpty())
            emit line(QString::fromUtf8(m_pending));
        m_pending.clear();
        emit ended();
        return;
    }
    m_pending.append(chunk, count);
    qsizetype end;
    // Complete lines are cut from the front, with a trailing "\r" dropped; bytes after the last
    // newline wait for the next read.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray text = m_pending.first(end);
        if (text.endsWith('\r'))
            text.chop(1);
        m_pending.remove(0, end + 1);
        emit line(QString::fromUtf8(text));
    }
}
