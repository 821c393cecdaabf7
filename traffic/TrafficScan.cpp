// SPDX-License-Identifier: MIT
#include "traffic/TrafficScan.h"

#include <thread>

// Shared by the window's thread and the scan's thread. The thread holds its own shared_ptr, so
// when cancel() drops m_state, the state stays alive until the work returns.
struct TrafficScan::State
{
    Progress progress;
    std::atomic<bool> done{false};
};

TrafficScan::TrafficScan(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(kPoll);
    connect(&m_poll, &QTimer::timeout, this, &TrafficScan::poll);
}

TrafficScan::~TrafficScan()
{
    cancel();
}

void TrafficScan::start(qint64 rows, Work work)
{
    cancel();
    m_rows = rows;
    m_state = std::make_shared<State>();
    std::thread([state = m_state, work = std::move(work)] {
        work(state->progress);
        // The release store pairs with the acquire load in poll(), so whatever the work wrote is
        // visible once `done` is seen.
        state->done.store(true, std::memory_order_release);
    }).detach();
    m_elapsed.start();
    m_poll.start();
}

void TrafficScan::cancel()
{
    m_poll.stop();
    if (m_state)
        m_state->progress.cancelled = true;
    m_state.reset();
}

void TrafficScan::poll()
{
    if (!m_state)
        return;
    if (m_state->done.load(std::memory_order_acquire)) {
        m_poll.stop();
        m_state.reset();
        emit finished();
        return;
    }
    if (m_elapsed.elapsed() >= kProgressAfter.count()) {
        const qint64 done = m_state->progress.rows.load(std::memory_order_relaxed);
        // For example, 2,500,000 rows done of 10,000,000 gives 25; with zero rows the percent
        // stays 0.
        emit progressed(m_rows > 0 ? int(std::clamp<qint64>(done * 100 / m_rows, 0, 100)) : 0);
    }
}
