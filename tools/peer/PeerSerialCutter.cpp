// SPDX-License-Identifier: MIT
#include "tools/peer/PeerSerialCutter.h"

QByteArrayList PeerSerialCutter::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    QByteArrayList messages;
    qsizetype start = 0;
    while (start < m_pending.size()) {
        if (m_pending[start] == '{') {
            const qsizetype end = m_pending.indexOf('}', start + 1);
            if (end >= 0 && end - start < kLongestFrame) {
                messages.append(m_pending.sliced(start, end - start + 1));
                start = end + 1;
                continue;
            }
            if (end < 0 && m_pending.size() - start < kLongestFrame)
                break; // the rest of the frame has not come yet
        }
        messages.append(m_pending.sliced(start, 1));
        ++start;
    }
    m_pending.remove(0, start);
    return messages;
}
