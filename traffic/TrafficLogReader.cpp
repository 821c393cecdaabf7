// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogReader.h"

#include "traffic/TrafficLogFormat.h"

#include <QIODevice>

namespace {

constexpr qsizetype kChunk = 256 * 1024;

} // namespace

TrafficLogReader::TrafficLogReader(QIODevice &device) : m_device(device)
{
}

// Reads another chunk behind what is held; false at the end of the input.
bool TrafficLogReader::fill()
{
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype held = m_buffer.size();
    m_buffer.resize(held + kChunk);
    const qint64 count = m_device.read(m_buffer.data() + held, kChunk);
    m_buffer.resize(held + qMax<qint64>(count, 0));
    return count > 0;
}

TrafficLogReader::Status TrafficLogReader::next(TrafficRow *row)
{
    // How much of the line begun at m_pos has been searched for its end
    // (filling may move the line to the buffer's start).
    qsizetype searched = 0;
    bool tooLong = false;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_pos + searched);
        if (end < 0) {
            if (m_buffer.size() - m_pos > TrafficLogFormat::kMaxLineBytes) {
                // Too long to hold: drop what came and look for its end.
                tooLong = true;
                m_buffer.clear();
                m_pos = 0;
            }
            searched = m_buffer.size() - m_pos;
            if (fill())
                continue;
            if (m_pos == m_buffer.size() && !tooLong)
                return Status::End;
            ++m_line;
            m_pos = m_buffer.size();
            m_error = QStringLiteral("line %1 has no line end").arg(m_line);
            return Status::Truncated;
        }
        ++m_line;
        QByteArrayView line(m_buffer.constData() + m_pos, end - m_pos);
        m_pos = end + 1;
        if (tooLong || line.size() > TrafficLogFormat::kMaxLineBytes) {
            m_error = QStringLiteral("line %1 is longer than %2 MiB")
                          .arg(m_line)
                          .arg(TrafficLogFormat::kMaxLineBytes / (1024 * 1024));
            return Status::Bad;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == TrafficLogFormat::kComment) {
            searched = 0;
            continue;
        }
        QString reason;
        std::optional<TrafficRow> parsed = TrafficLogFormat::parseLine(line, &reason);
        if (!parsed) {
            m_error = QStringLiteral("line %1: %2").arg(m_line).arg(reason);
            return Status::Bad;
        }
        *row = std::move(*parsed);
        return Status::Row;
    }
}
