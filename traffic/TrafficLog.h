// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficLogWriter.h"

#include <QObject>
#include <QTimer>

// Logging the traffic to a file: each row is added to the file as it is
// listed, in the log format, by a writer thread (TrafficLogWriter), so the
// window never waits for the file. What is listed reaches the file within
// TrafficLogWriter::kWritePeriod, so a program killed outright loses at
// most that much of the end. Past its size bound the log goes on in a new
// file, on the writer's thread too (TrafficLogWriter::Options). A file
// deleted, renamed or emptied under it is followed, and a full disk holds
// it until there is room (TrafficLogFile): each is told by noticed().
//
// The notices begin with what happened and why, and end with the file, so
// that the list's column shows the reason however long the path.
class TrafficLog : public QObject
{
    Q_OBJECT
public:
    // How often the writer is asked whether it is still writing.
    static constexpr std::chrono::milliseconds kCheckPeriod{250};

    using Options = TrafficLogWriter::Options;

    // Starts logging to the file (created when missing, added to otherwise).
    explicit TrafficLog(const QString &path, QObject *parent = nullptr);
    TrafficLog(const QString &path, Options options, QObject *parent = nullptr);
    // The rows listed until now are written before it returns, unless the
    // file holds it up for long.
    ~TrafficLog() override;

    void append(const TrafficRow &row) { m_writer.append(row); }
    // Rows first to last of a list, handed over under one lock.
    void append(const TrafficRows &rows, qint64 first, qint64 last) { m_writer.append(rows, first, last); }
    QString path() const { return m_path; }

signals:
    // Logging has stopped, or was refused before anything was written; the
    // text says why, for a notice row.
    void stopped(const QString &notice);
    // Logging goes on, but something happened to its file that the list
    // should say: started again, paused for room, going on.
    void noticed(const QString &notice);

private:
    void check();
    // A change of the file as the notice row says it.
    QString told(const TrafficLogWriter::Change &change) const;

    QString m_path;
    TrafficLogWriter m_writer;
    QTimer m_check;
};
