// SPDX-License-Identifier: MIT
#include "traffic/TrafficSaveJob.h"

#include "traffic/TrafficRow.h"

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
    m_writer = std::make_unique<TrafficLogWriter>(
        m_path, m_path.isEmpty() ? TrafficLogWriter::Target::Memory : TrafficLogWriter::Target::Replace);
    m_step.start(0);
}

void TrafficSaveJob::cancel()
{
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
        emit finished(error.isEmpty(), error);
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
    // The list may have given up rows since the start.
    const qint64 end = qMin(m_total, m_rows.rowTotal());
    if (m_writer->pendingRows() < kMaxHandedOver && m_next < end) {
        QElapsedTimer slice;
        slice.start();
        std::vector<TrafficRow> rows;
        rows.reserve(4096);
        while (m_next < end && std::chrono::nanoseconds(slice.nsecsElapsed()) < kSlice) {
            for (int i = 0; i < 4096 && m_next < end; ++i)
                rows.push_back(m_rows.rowAt(m_next++));
            m_writer->append(std::move(rows));
            rows.reserve(4096);
        }
    }
    if (m_next >= end) {
        m_total = m_next;
        m_finishing = true;
        m_writer->finish();
    }
    m_step.start(m_finishing || m_writer->pendingRows() >= kMaxHandedOver ? kPoll : std::chrono::milliseconds(0));
}
