// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

#ifndef Q_OS_UNIX
#include <QFile>
#endif

// The file a log appends to, on the log writer's thread: only a regular file,
// never waited on; asked to, it starts a new one (the file becomes FILE.1,
// FILE.1 becomes FILE.2, ...). It begins with the log's comment line whenever
// it is empty.
//
// It follows its name, as logrotate expects of a program: a file deleted or
// renamed under it (logrotate's create and nocreate) is started again at its
// name, a file emptied in place (copytruncate) is written on from its new end.
// A full disk never cuts a row: the whole rows that fit stay, a row cut short
// is taken back, and the rest waits until there is room.
class TrafficLogFile
{
public:
    enum class Written {
        All,
        NoRoom, // part or none of it; the rest waits for room (a full disk, a quota, a size limit)
        Failed, // error() says why; nothing more is written
    };
    // What happened to the file, for a notice row.
    enum class Event {
        Deleted, // started again at its name
        Renamed, // the same
        Emptied, // written on from its start
        NoRoom,  // writing waits; reason() says why
        Room,    // writing goes on
    };

    // keepFiles: the older files kept (FILE.1 to FILE.keepFiles); forbidden:
    // what it may not go to (TrafficLogPath::refusal).
    TrafficLogFile(QString path, int keepFiles, QStringList forbidden);
    ~TrafficLogFile();
    TrafficLogFile(const TrafficLogFile &) = delete;
    TrafficLogFile &operator=(const TrafficLogFile &) = delete;

    // False with error() when it may not or cannot be opened; refused() when
    // it names a file the program keeps for itself.
    bool open();
    // Whole lines, or nothing for the comment line alone. *written: how many
    // of the bytes reached the file, always whole lines.
    Written write(QByteArrayView lines, qsizetype *written);
    // Looks whether the file at its name is still the one written to, and
    // follows it when not.
    Written follow();
    // Its bytes, the comment line included.
    qint64 size() const { return m_size; }
    // The older files move up a number (the oldest past the kept number
    // goes), the file becomes FILE.1, and a new FILE begins.
    bool startNew();
    // Closes it, with the last bytes on their way to the disk.
    bool close();

    bool waitingForRoom() const { return m_waitingForRoom; }
    const QString &error() const { return m_error; }
    bool refused() const { return m_refused; }
    // Why it waits for room, in the system's words.
    const QString &reason() const { return m_reason; }
    // What happened since last asked, oldest first.
    std::vector<Event> takeEvents();

private:
    bool fail(const QString &reason);
    bool reopen(Event why);
    bool openFile();
    void closeFile();
    // Writes as much of `bytes` as goes; the system's error, or 0.
    int writeOut(QByteArrayView bytes, qsizetype *done);
    // Takes back the last `cut` bytes written: a row cut short.
    bool takeBack(qsizetype cut);
    // Whether the bytes just written went to a file that no longer has a name.
    bool writtenToDeleted();
    Written room(int reason);

    QString m_path;
    int m_keepFiles;
    QStringList m_forbidden;
    qint64 m_size = 0;
    bool m_waitingForRoom = false;
    bool m_refused = false;
    QString m_error;
    QString m_reason;
    std::vector<Event> m_events;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};
