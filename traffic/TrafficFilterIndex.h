// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <deque>
#include <memory>

// The rows a filter shows, as the serial numbers of the list's rows, oldest
// first: 4 bytes a shown row, in fixed-size blocks that are filled once and
// never moved, so the index is never copied as it grows and the oldest rows'
// entries go in whole blocks.
//
// An entry keeps the low 32 bits of its serial. The rows the list holds span
// fewer than 2^31 serials (the list's bound), so the serial follows from the
// oldest serial the list holds.
class TrafficFilterIndex
{
public:
    static constexpr int kBlockEntries = 1 << 16;

    // Filling the index reads tens of millions of rows: the block being
    // filled is at hand, a new one is made only when it is full.
    void append(qint64 serial)
    {
        if (m_tail == m_tailEnd)
            extend();
        *m_tail++ = quint32(serial);
        ++m_end;
    }
    qint64 size() const { return m_end - m_begin; }
    bool isEmpty() const { return m_end == m_begin; }
    // The serial of entry i (0 is the oldest), given the oldest serial the list holds.
    qint64 serialAt(qint64 i, qint64 oldestHeld) const
    {
        const qint64 at = m_begin + i;
        const quint32 low = m_blocks[size_t(at / kBlockEntries)][size_t(at % kBlockEntries)];
        return oldestHeld + qint64(quint32(low - quint32(oldestHeld)));
    }
    // The first entry whose serial is `serial` or later (size() when none).
    qint64 lowerBound(qint64 serial, qint64 oldestHeld) const;
    // Forgets the oldest `count` entries.
    void dropFront(qint64 count);
    void clear();
    // Bytes held, for the memory bound's check.
    qint64 bytes() const { return qint64(m_blocks.size()) * kBlockEntries * qint64(sizeof(quint32)); }

    TrafficFilterIndex() = default;
    TrafficFilterIndex(TrafficFilterIndex &&other) noexcept;
    TrafficFilterIndex &operator=(TrafficFilterIndex &&other) noexcept;

private:
    // Makes room at the end: the next pages of the last block, or a new block.
    void extend();

    static constexpr size_t kBlockBytes = kBlockEntries * sizeof(quint32);
    struct Free
    {
        void operator()(quint32 *block) const;
    };
    using Block = std::unique_ptr<quint32[], Free>;
    std::deque<Block> m_blocks;
    // The free part of the last block that is ready to be written.
    quint32 *m_tail = nullptr;
    quint32 *m_tailEnd = nullptr;
    quint32 *m_blockEnd = nullptr;
    // Entries m_begin to m_end of the blocks are in use.
    qint64 m_begin = 0;
    qint64 m_end = 0;
};
