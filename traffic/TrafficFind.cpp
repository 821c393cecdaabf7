// SPDX-License-Identifier: MIT
#include "traffic/TrafficFind.h"

#include "traffic/TrafficFilter.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficScan.h"

// The scan's worker fills this result and scanned() reads it; a serial of -1 means nothing was
// found.
struct TrafficFind::Result
{
    qint64 serial = -1;
    bool wrapped = false;
};

TrafficFind::TrafficFind(TrafficModel &model, QObject *parent)
    : QObject(parent), m_model(model), m_scan(new TrafficScan(this))
{
    connect(m_scan, &TrafficScan::finished, this, &TrafficFind::scanned);
    connect(m_scan, &TrafficScan::progressed, this, &TrafficFind::progressed);
}

bool TrafficFind::isRunning() const
{
    return m_scan->isRunning();
}

void TrafficFind::cancel()
{
    m_scan->cancel();
    // Dropping m_result makes a late finished signal from the cancelled scan report nothing.
    m_result.reset();
}

void TrafficFind::find(const TrafficTerm &term, int from, bool includingFrom, Way way)
{
    cancel();
    if (term.isEmpty() || !term.isValid())
        return;
    TrafficStore::Snapshot snapshot = m_model.snapshot();
    const TrafficMatch match = m_model.findMatch(term);
    const bool forward = way == Way::Forward;
    // When `from` has no serial, the search starts at the first serial going forward or the last
    // going backward, and that row is included.
    qint64 start = m_model.serialOfRow(from);
    if (start < 0) {
        start = forward ? snapshot.firstSerial() : snapshot.endSerial() - 1;
        includingFrom = true;
    }
    // Skipping the starting row moves one step: from serial 10 the search begins at 11 forward, or
    // 9 backward.
    if (!includingFrom)
        start += forward ? 1 : -1;
    auto result = std::make_shared<Result>();
    m_result = result;
    m_scan->start(snapshot.endSerial() - snapshot.firstSerial(),
                  [result, snapshot = std::move(snapshot), match, start, forward](TrafficScan::Progress &progress) {
                      const qint64 first = snapshot.firstSerial();
                      const qint64 end = snapshot.endSerial();
                      // To the end, then on from the other end up to where it began.
                      qint64 serial = forward ? snapshot.find(match, start, end, &progress)
                                              : snapshot.find(match, start, first - 1, &progress);
                      if (serial < 0 && !progress.cancelled) {
                          // The second pass covers the part the first skipped: forward from the
                          // first serial up to the start, backward from the last serial down to
                          // the start. wrapped is true only if this pass finds a row.
                          serial = forward ? snapshot.find(match, first, std::min(start, end), &progress)
                                           : snapshot.find(match, end - 1, std::max(start, first - 1), &progress);
                          result->wrapped = serial >= 0;
                      }
                      result->serial = serial;
                  });
}

void TrafficFind::scanned()
{
    // Moving the result out means a second finished signal for the same search finds nothing to
    // report.
    const std::shared_ptr<Result> result = std::move(m_result);
    if (!result)
        return;
    // A found serial that rowOfSerial cannot place in a row (a negative row) is reported as not
    // found.
    const int row = result->serial >= 0 ? m_model.rowOfSerial(result->serial) : -1;
    if (row < 0)
        emit notFound();
    else
        emit found(row, result->wrapped);
}
