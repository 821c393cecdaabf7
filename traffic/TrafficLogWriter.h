// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficLogFile.h"
#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Writes traffic rows in the log format on a thread of its own, so that the
// thread handing them over never waits for the file. The file is opened,
// written and closed on that thread (a network drive may take any time).
// Rows handed over are written within kWritePeriod.
//
// A log (Append) goes only to a regular file: a named pipe, say, would hold
// the writer until something read it. It is refused before anything is
// written when it is a file the program keeps for itself (Options::forbidden).
// Past Options::maxBytes it starts a new file, between two rows: the file
// becomes FILE.1 (FILE.1 becomes FILE.2, ...; the oldest past
// Options::keepFiles goes), and the new FILE begins with the comment line.
// A log deleted, renamed or emptied under it, and a full disk, are met as
// TrafficLogFile says; takeChanges() tells of them.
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
    static inline const QByteArray kHeader = "# Marquelle traffic: time\tdirection\tlink\torigin\tbytes (hex)\ttext\n";
    static constexpr qint64 kDefaultMaxBytes = qint64(1) << 30;
    static constexpr int kDefaultKeepFiles = 4;

    struct Options
    {
        // A log's size at which it starts a new file; 0 for no bound.
        qint64 maxBytes = 0;
        // The older files a log keeps (FILE.1 to FILE.keepFiles), at least 1.
        int keepFiles = kDefaultKeepFiles;
        // Files and folders a log may not go to (TrafficLogPath::refusal).
        QStringList forbidden;
        // Tests give smaller bounds.
        qsizetype maxPendingRows = kMaxPendingRows;
        qsizetype maxMemoryBytes = kMaxMemoryBytes;
        // Runs on the writer's thread before the file is opened: tests hold
        // the writer there, as a stuck drive would.
        std::function<void()> opening;
    };

    TrafficLogWriter(const QString &path, Target target, Options options);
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
    // Why writing stopped (the file could not be opened or written, in the
    // system's words), or why the log was refused; empty while all is well.
    QString error() const;
    // The log was refused before anything was written (error() says why).
    bool refused() const;
    // A Memory target's lines, once done.
    QByteArray takeMemory();

    // What happened to a log's file: started again, waiting for room (with
    // the system's reason), going on.
    struct Change
    {
        TrafficLogFile::Event event;
        QString reason;
    };
    // The changes since last asked, oldest first.
    std::vector<Change> takeChanges();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);
    // Hands what happened to the file over to takeChanges(): a few at most,
    // as nobody may be asking while the window is held up.
    static void publish(Shared &s, std::vector<Change> changes);
    bool waitDone(std::chrono::milliseconds limit);

    std::shared_ptr<Shared> m_shared;
};
