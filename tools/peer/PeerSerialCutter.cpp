// SPDX-License-Identifier: MIT
#include "tools/peer/PeerSerialCutter.h"

QByteArrayList PeerSerialCutter::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    QByteArrayList messages;
    qsizetype start = 0;
    while (start < m_pending.size()) {
        const bool brace = m_pending[start] == '{';
        // A lone "*" at the end may yet open a star frame.
        const bool star = m_pending[start] == '*' &&
                          (start + 1 == m_pending.size() || m_pending[start + 1] == ' ');
        if (brace || star) {
            // "* *" is a whole star frame: its end may share the opening's space.
            const QByteArrayView close = brace ? QByteArrayView("}") : QByteArrayView(" *");
            // Looked for only as far as a frame can reach, so that a stream of
            // openings without an end is not searched to its end each time.
            const qsizetype window = qMin<qsizetype>(kLongestFrame + close.size(), m_pending.size() - start - 1);
            const qsizetype found = window > 0 ? QByteArrayView(m_pending).sliced(start + 1, window).indexOf(close) : -1;
            const qsizetype end = found >= 0 ? start + 1 + found : -1;
            if (end >= 0 && end - start < kLongestFrame) {
                const qsizetype length = end - start + close.size();
                messages.append(m_pending.sliced(start, length));
                start += length;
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
