// SPDX-License-Identifier: MIT
#include "core/TrafficRecorder.h"

#include "traffic/TrafficLog.h"
#include "traffic/TrafficModel.h"

TrafficRecorder::TrafficRecorder(QObject *parent) : QObject(parent), m_model(new TrafficModel(this))
{
    connect(m_model, &TrafficModel::rowsListed, this, &TrafficRecorder::logRows);
}

TrafficRecorder::~TrafficRecorder() = default;

void TrafficRecorder::sent(const QString &command, TrafficRow::Link link, TrafficRow::Origin origin)
{
    m_model->add(TrafficRow::Direction::Sent, link, origin, command,
                 link == TrafficRow::Link::Serial ? TrafficStore::Bytes::Latin1 : TrafficStore::Bytes::Utf8);
}

void TrafficRecorder::received(const QString &message, TrafficRow::Link link, Encoding encoding,
                               const QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        TrafficRow row;
        row.direction = TrafficRow::Direction::Received;
        row.link = link;
        row.bytes = bytes;
        row.text = message;
        m_model->add(std::move(row));
        return;
    }
    m_model->add(TrafficRow::Direction::Received, link, TrafficRow::Origin::Auto, message,
                 encoding == Encoding::Latin1 ? TrafficStore::Bytes::Latin1 : TrafficStore::Bytes::Utf8);
}

void TrafficRecorder::notice(const QString &text)
{
    m_model->addNotice(text);
}

void TrafficRecorder::clear()
{
    m_model->clear();
}

void TrafficRecorder::startLog(const QString &path, const TrafficLogWriter::Options &options)
{
    if (path.isEmpty())
        return;
    m_log = std::make_unique<TrafficLog>(path, options);
    TrafficLog *const log = m_log.get();
    // Rows listed from here on go to the log as every other row does.
    connect(log, &TrafficLog::noticed, this, &TrafficRecorder::notice);
    connect(log, &TrafficLog::stopped, this, [this, log](const QString &text) {
        notice(text);
        // Deleted once the notice's turn is over, not from inside its own
        // signal; a log started meanwhile stays.
        QMetaObject::invokeMethod(
            this,
            [this, log] {
                if (m_log.get() == log)
                    m_log.reset();
            },
            Qt::QueuedConnection);
    });
}

QString TrafficRecorder::logFile() const
{
    return m_log ? m_log->path() : QString();
}

void TrafficRecorder::finish()
{
    // Rows listed this turn are announced now (to a log) rather than in a turn that may never come.
    m_model->publish();
    m_log.reset();
}

void TrafficRecorder::logRows(int first, int last)
{
    if (m_log)
        m_log->append(m_model->rows(), first, last);
}
