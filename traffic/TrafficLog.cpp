// SPDX-License-Identifier: MIT
#include "traffic/TrafficLog.h"

#include <QDir>

TrafficLog::TrafficLog(const QString &path, QObject *parent) : TrafficLog(path, Options(), parent) {}

TrafficLog::TrafficLog(const QString &path, Options options, QObject *parent)
    : QObject(parent), m_path(path), m_writer(path, TrafficLogWriter::Target::Append, std::move(options))
{
    m_check.setInterval(kCheckPeriod);
    connect(&m_check, &QTimer::timeout, this, &TrafficLog::check);
    m_check.start();
}

TrafficLog::~TrafficLog() = default;

void TrafficLog::check()
{
    const QString error = m_writer.error();
    if (error.isEmpty())
        return;
    m_check.stop();
    emit stopped(
        (m_writer.refused() ? QStringLiteral("Not logging to %1: %2") : QStringLiteral("Logging to %1 stopped: %2"))
            .arg(QDir::toNativeSeparators(m_path), error));
}
