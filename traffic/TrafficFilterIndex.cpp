// SPDX-License-Identifier: MIT
#include "traffic/TrafficFilterIndex.h"

void TrafficFilterIndex::append(qint64 serial)
{
    if (m_end == qint64(m_blocks.size()) * kBlockEntries)
        // Left uninitialised: the system commits the pages as entries fill them.
        m_blocks.push_back(std::unique_ptr<quint32[]>(new quint32[kBlockEntries]));
    m_blocks[size_t(m_end / kBlockEntries)][size_t(m_end % kBlockEntries)] = quint32(serial);
    ++m_end;
}

qint64 TrafficFilterIndex::lowerBound(qint64 serial, qint64 oldestHeld) const
{
    qint64 low = 0;
    qint64 high = size();
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (serialAt(middle, oldestHeld) < serial)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TrafficFilterIndex::dropFront(qint64 count)
{
    m_begin += qMin(count, size());
    while (m_begin >= kBlockEntries) {
        m_blocks.pop_front();
        m_begin -= kBlockEntries;
        m_end -= kBlockEntries;
    }
    if (m_begin == m_end) {
        m_blocks.clear();
        m_begin = m_end = 0;
    }
}

void TrafficFilterIndex::clear()
{
    m_blocks.clear();
    m_begin = m_end = 0;
}
