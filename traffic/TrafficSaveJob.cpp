// SPDX-License-Identifier: MIT
#include "traffic/TrafficSaveJob.h"

#include "traffic/TrafficRow.h"

#include <QDateTime>
#include <QElapsedTimer>

TrafficSaveJob::TrafficSaveJob(const TrafficRows &rows, const QString &path, QObject *parent)
    : QObject(parent), m_rows(rows), m_path(path)
{
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &TrafficSaveJob::step);
}

TrafficSaveJob::~TrafficSaveJob()
{
    cancel();
}

void TrafficSaveJob::start()
{
    m_total = m_rows.rowTotal();
    m_next = m_rows.firstSerial();
    m_end = m_rows.endSerial();
    m_writer = std::make_unique<TrafficLogWriter>(
        m_path, m_path.isEmpty() ? TrafficLogWriter::Target::Memory : TrafficLogWriter::Target::Replace);
    // The rows before those with serials (the notice of rows dropped before).
    std::vector<TrafficRow> head;
    for (qint64 i = 0; i < m_total - (m_end - m_next); ++i)
        head.push_back(m_rows.rowAt(i));
    m_taken = qint64(head.size());
    m_writer->append(std::move(head));
    m_step.start(0);
}

void TrafficSaveJob::cancel()
{
    m_cancelled = true;
    m_step.stop();
    if (m_writer)
        m_writer->cancel();
    m_writer.reset();
}

void TrafficSaveJob::step()
{
    if (!m_writer)
        return;
    if (m_finishing) {
        if (!m_writer->isDone()) {
            m_step.start(kPoll);
            return;
        }
        const QString error = m_writer->error();
        m_result = m_writer->takeMemory();
        m_writer.reset();
        emit progressed(m_total, m_total);
        // Cancelled while the progress bar took the value: it does not finish.
        if (m_cancelled)
            return;
        emit finished(error.isEmpty(), error);
        return;
    }
    // A file that could not be opened or written is reported at once, not
    // after the whole list was taken for nothing.
    if (m_writer->isDone()) {
        m_finishing = true;
        m_step.start(0);
        return;
    }

    const qint64 written = m_writer->rowsWritten();
    if (written != m_reported) {
        m_reported = written;
        // A modal progress bar handles events while it takes the value: the
        // job may have been cancelled when it returns.
        emit progressed(written, m_total);
        if (!m_writer)
            return;
    }
    std::vector<TrafficRow> rows;
    if (const qint64 gone = qMin(m_rows.firstSerial(), m_end) - m_next; gone > 0) {
        TrafficRow notice;
        notice.time = QDateTime::currentMSecsSinceEpoch();
        notice.direction = TrafficRow::Direction::Notice;
        notice.text = QStringLiteral("%1 rows left the list before they were saved").arg(gone);
        rows.push_back(notice);
        m_next += gone;
    }
    if (m_writer->pendingRows() < kMaxHandedOver && m_next < m_end) {
        QElapsedTimer slice;
        slice.start();
        while (m_next < m_end && std::chrono::nanoseconds(slice.nsecsElapsed()) < kSlice) {
            rows.reserve(rows.size() + 4096);
            for (int i = 0; i < 4096 && m_next < m_end; ++i)
                rows.push_back(m_rows.rowAtSerial(m_next++));
            m_taken += qint64(rows.size());
            m_writer->append(std::move(rows));
        }
    }
    if (!rows.empty()) {
        m_taken += qint64(rows.size());
        m_writer->append(std::move(rows));
    }
    if (m_next >= m_end) {
        // The rows that went are one notice in the file.
        m_total = m_taken;
        m_finishing = true;
        m_writer->finish();
    }
    m_step.start(m_finishing || m_writer->pendingRows() >= kMaxHandedOver ? kPoll : std::chrono::milliseconds(0));
}
