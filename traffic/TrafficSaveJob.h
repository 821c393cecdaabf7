// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficLogWriter.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class TrafficRows;

// Writes the rows the list holds when it starts to a file, or to memory for
// Copy all, without holding up the window: the rows are taken from the list in
// slices of at most kSlice on the window's thread, and formatted and written
// by a TrafficLogWriter on its own thread. Rows listed meanwhile are not part
// of it. The job keeps its place by the rows' serial numbers: rows that the
// list gives up before the job has reached them (its bound, Clear) are
// missing from the file, and a notice row there says how many.
class TrafficSaveJob : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlice{8};
    // The slices pause while this many rows wait for the writer.
    static constexpr qsizetype kMaxHandedOver = 256 * 1024;
    static constexpr std::chrono::milliseconds kPoll{10};

    // An empty path writes to memory (result()).
    TrafficSaveJob(const TrafficRows &rows, const QString &path, QObject *parent = nullptr);
    ~TrafficSaveJob() override;

    void start();
    // Stops; a file being saved is not written and an old one stays.
    void cancel();

    qint64 total() const { return m_total; }
    QString path() const { return m_path; }
    // The lines written to memory, once finished.
    QByteArray result() const { return m_result; }

signals:
    void progressed(qint64 written, qint64 total);
    // ok false with the reason in `error`; a cancelled job does not finish.
    void finished(bool ok, const QString &error);

private:
    void step();

    const TrafficRows &m_rows;
    QString m_path;
    std::unique_ptr<TrafficLogWriter> m_writer;
    QTimer m_step;
    qint64 m_total = 0;
    qint64 m_taken = 0;
    // The rows with serials from m_next up to m_end are still to be taken.
    qint64 m_next = 0;
    qint64 m_end = 0;
    qint64 m_reported = -1;
    bool m_finishing = false;
    bool m_cancelled = false;
    QByteArray m_result;
};
