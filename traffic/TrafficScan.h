// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// A look through the traffic list's rows (finding, filtering) on a thread of
// its own, so that the window answers while tens of millions of rows are read.
// The window's thread never waits for it: it looks a few times a frame whether
// the work is done, and a cancelled work ends by itself, freeing what it held.
class TrafficScan : public QObject
{
    Q_OBJECT
public:
    using Progress = TrafficStore::Snapshot::Progress;
    // Runs on the scan's thread; writes its result where its owner reads it
    // once finished() comes.
    using Work = std::function<void(Progress &)>;

    static constexpr std::chrono::milliseconds kPoll{10};
    // A scan that takes longer says how far it has come.
    static constexpr std::chrono::milliseconds kProgressAfter{500};

    explicit TrafficScan(QObject *parent = nullptr);
    ~TrafficScan() override;

    // Cancels the scan running, then starts this one over `rows` rows.
    void start(qint64 rows, Work work);
    void cancel();
    bool isRunning() const { return m_state != nullptr; }

signals:
    // The work has returned (a cancelled one never finishes).
    void finished();
    // While it runs, once it has taken kProgressAfter: how far, 0 to 100.
    void progressed(int percent);

private:
    struct State;
    void poll();

    std::shared_ptr<State> m_state;
    QTimer m_poll;
    QElapsedTimer m_elapsed;
    qint64 m_rows = 0;
};
