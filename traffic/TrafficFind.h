// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficTerm.h"

#include <QObject>

#include <memory>

class TrafficModel;
class TrafficScan;

// Finding a term among the rows the traffic list shows: from a row onwards or
// backwards, past the end on to the other end (saying that it did), on a
// thread of its own over the rows published when it started (TrafficScan).
// A new search cancels the one running.
class TrafficFind : public QObject
{
    Q_OBJECT
public:
    enum class Way { Forward, Backward };

    explicit TrafficFind(TrafficModel &model, QObject *parent = nullptr);

    // Looks for `term` from model row `from` (that row included or not) the
    // given way; from a row that is not a message (-1, the dropped rows'
    // notice), from the first or last row.
    void find(const TrafficTerm &term, int from, bool includingFrom, Way way);
    void cancel();
    bool isRunning() const;

signals:
    // The model row found; `wrapped` when the search went past an end of the
    // list and on from the other end.
    void found(int row, bool wrapped);
    // No shown row holds the term (or the one found has left the list since).
    void notFound();
    // A search that takes a while: how far it has come, 0 to 100.
    void progressed(int percent);

private:
    void scanned();

    TrafficModel &m_model;
    TrafficScan *m_scan;
    struct Result;
    std::shared_ptr<Result> m_result;
};
