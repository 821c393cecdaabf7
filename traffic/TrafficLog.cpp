// SPDX-License-Identifier: MIT
#include "traffic/TrafficLog.h"

#include <QDir>

// Delegates to the other constructor with default Options.
TrafficLog::TrafficLog(const QString &path, QObject *parent) : TrafficLog(path, Options(), parent) {}

TrafficLog::TrafficLog(const QString &path, Options options, QObject *parent)
    : QObject(parent), m_path(path), m_writer(path, TrafficLogWriter::Target::Append, std::move(options))
{
    // The poll starts at once and runs check() every kCheckPeriod on this object's thread.
    m_check.setInterval(kCheckPeriod);
    connect(&m_check, &QTimer::timeout, this, &TrafficLog::check);
    m_check.start();
}

TrafficLog::~TrafficLog() = default;

QString TrafficLog::told(const TrafficLogWriter::Change &change) const
{
    using Event = TrafficLogFile::Event;
    QString text;
    switch (change.event) {
    case Event::Deleted:
        text = QStringLiteral("Log file deleted: started again");
        break;
    case Event::Renamed:
        text = QStringLiteral("Log file renamed: started again at its name");
        break;
    case Event::Emptied:
        text = QStringLiteral("Log file emptied: going on from its start");
        break;
    case Event::NoRoom:
        text = QStringLiteral("Logging paused: %1; it goes on when there is room").arg(change.reason);
        break;
    case Event::Room:
        text = QStringLiteral("Logging goes on: there is room again");
        break;
    }
    // The path comes last and in native separators, so the reason stays visible when the column is
    // cut.
    return QStringLiteral("%1 (%2)").arg(text, QDir::toNativeSeparators(m_path));
}

void TrafficLog::check()
{
    // Each change taken from the writer becomes one noticed() row, in the order taken.
    for (const TrafficLogWriter::Change &change : m_writer.takeChanges())
        emit noticed(told(change));
    const QString error = m_writer.error();
    if (error.isEmpty())
        return;
    // The timer stops at the first error, so stopped() is sent at most once.
    m_check.stop();
    // A refused path reads "Not logging"; an error after writing began reads "Logging stopped".
    emit stopped(
        (m_writer.refused() ? QStringLiteral("Not logging: %1 (%2)") : QStringLiteral("Logging stopped: %1 (%2)"))
            .arg(error, QDir::toNativeSeparators(m_path)));
}
