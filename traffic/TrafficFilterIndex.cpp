// SPDX-License-Identifier: MIT
#include "traffic/TrafficFilterIndex.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

TrafficFilterIndex::TrafficFilterIndex(TrafficFilterIndex &&other) noexcept
{
    *this = std::move(other);
}

TrafficFilterIndex &TrafficFilterIndex::operator=(TrafficFilterIndex &&other) noexcept
{
    m_blocks = std::move(other.m_blocks);
    m_tail = std::exchange(other.m_tail, nullptr);
    m_tailEnd = std::exchange(other.m_tailEnd, nullptr);
    m_blockEnd = std::exchange(other.m_blockEnd, nullptr);
    m_begin = std::exchange(other.m_begin, 0);
    m_end = std::exchange(other.m_end, 0);
    other.m_blocks.clear();
    return *this;
}

void TrafficFilterIndex::Free::operator()(quint32 *block) const
{
#ifdef Q_OS_LINUX
    munmap(block, kBlockBytes);
#else
    std::free(block);
#endif
}

namespace {

// The pages committed at once as the index grows: a few, so that what is
// committed ahead of the entries stays small.
constexpr qint64 kCommitEntries = 4096;

} // namespace

void TrafficFilterIndex::extend()
{
    if (m_tail == m_blockEnd) {
#ifdef Q_OS_LINUX
        // Pages of its own, nothing beside them.
        void *pages = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        auto *block = static_cast<quint32 *>(pages);
#else
        auto *block = static_cast<quint32 *>(std::malloc(kBlockBytes));
        if (!block)
            throw std::bad_alloc();
#endif
        m_blocks.push_back(Block(block));
        m_tail = block;
        m_blockEnd = block + kBlockEntries;
    }
    m_tailEnd = std::min(m_tail + kCommitEntries, m_blockEnd);
#ifdef Q_OS_LINUX
    // The next pages are committed in one call rather than one fault each: a
    // filter over fifty million rows fills tens of thousands of pages, and a
    // fault is dear in a virtual machine. Where the system cannot, the pages
    // come with the faults as ever.
    madvise(m_tail, size_t(m_tailEnd - m_tail) * sizeof(quint32), MADV_POPULATE_WRITE);
#endif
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
    if (m_begin == m_end)
        clear();
}

void TrafficFilterIndex::clear()
{
    m_blocks.clear();
    m_tail = m_tailEnd = m_blockEnd = nullptr;
    m_begin = m_end = 0;
}
