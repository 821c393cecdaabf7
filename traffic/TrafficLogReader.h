// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads a saved or logged traffic file row by row, holding one line at a
// time: a file of any size streams through, and a line longer than
// TrafficLogFormat::kMaxLineBytes is refused without being held whole.
// Comment lines ("#") and blank lines are passed over; a line may end in
// CR LF.
class TrafficLogReader
{
public:
    enum class Status {
        Row,       // *row holds the next row
        Bad,       // a malformed line, reason in error(); reading goes on with the next line
        Truncated, // the last line has no line end: a writer ended in the middle of it
        End,       // nothing more
    };

    explicit TrafficLogReader(QIODevice &device);

    Status next(TrafficRow *row);
    // The number of the line last read, counting from 1.
    qint64 lineNumber() const { return m_line; }
    QString error() const { return m_error; }

private:
    bool fill();

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_line = 0;
    QString m_error;
};
