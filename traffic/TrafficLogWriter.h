// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

// Writes traffic rows in the log format on a thread of its own, so that the
// thread handing them over never waits for the file. The file is opened,
// written and closed on that thread (opening a named pipe, say, may take any
// time). Rows handed over are written within kWritePeriod.
class TrafficLogWriter
{
public:
    enum class Target {
        Append,  // the log: rows added to the end of the file, created when missing
        Replace, // a save: a new file that takes the old one's place only when complete
        Memory,  // Copy all: the lines are kept for takeMemory()
    };

    // How often what was handed over reaches the file at the latest.
    static constexpr std::chrono::milliseconds kWritePeriod{50};
    // Rows (or their bytes) waiting beyond these are not taken by append():
    // they are counted, and a notice row with the count is written once the
    // writer has caught up.
    static constexpr qsizetype kMaxPendingRows = 4 * 1024 * 1024;
    static constexpr qint64 kMaxPendingBytes = 512 * 1024 * 1024;
    // A Memory target stops with an error past this much text: the clipboard
    // is no place for more, and the window would decode it all at once.
    static constexpr qsizetype kMaxMemoryBytes = 128 * 1024 * 1024;
    static inline const QByteArray kHeader =
        "# Marquelle traffic: time\tdirection\tlink\torigin\tbytes (hex)\ttext\n";

    // maxPendingRows, maxMemoryBytes: tests give smaller bounds.
    TrafficLogWriter(const QString &path, Target target, qsizetype maxPendingRows = kMaxPendingRows,
                     qsizetype maxMemoryBytes = kMaxMemoryBytes);
    // Finishes, waiting a little for the last rows to be written; a writer
    // stuck on its file is left to end with the process. A cancelled writer
    // is not waited for.
    ~TrafficLogWriter();
    TrafficLogWriter(const TrafficLogWriter &) = delete;
    TrafficLogWriter &operator=(const TrafficLogWriter &) = delete;

    // Never blocks on the file; the cost is a copy of the row under a lock.
    void append(const TrafficRow &row);
    // Many rows at once; taken whatever is waiting (a save keeps its own
    // hand-over small by watching pendingRows()).
    void append(std::vector<TrafficRow> &&rows);
    // Rows first to last of a list, under one lock: the log follows the list
    // a turn of the event loop at a time. Bounded as append(row) is.
    void append(const TrafficRows &rows, qint64 first, qint64 last);

    qsizetype pendingRows() const;
    qint64 rowsWritten() const;

    // Writes what was handed over, then closes the file (a Replace target
    // takes the old file's place). Returns at once; isDone() tells the end.
    void finish();
    // finish(), then waits at most `limit`; true when the writer is done.
    bool finishAndWait(std::chrono::milliseconds limit);
    // Stops without writing what waits; a Replace target leaves the old file.
    void cancel();
    bool isDone() const;
    // Why writing stopped (the file could not be opened or written); empty
    // while all is well.
    QString error() const;
    // A Memory target's lines, once done.
    QByteArray takeMemory();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);
    bool waitDone(std::chrono::milliseconds limit);

    std::shared_ptr<Shared> m_shared;
};
