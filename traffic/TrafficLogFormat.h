// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

// The one format of saved and logged traffic (docs/traffic-log.md): UTF-8
// text, one row a line, six fields separated by tabs:
//   2026-12-13T18:04:05.123+01:00  >  local  user  48  H
// local time with milliseconds and UTC offset, direction (< received,
// > sent, ! notice), link (panel, local, serial), origin of a sent row (user,
// auto; empty otherwise), the bytes as they crossed the link in hexadecimal,
// and the text with control characters and backslashes escaped.
//
// Writing keeps the local date and time of the last second it formatted, so a
// line costs a few dozen byte copies: logging keeps up with a flood.
class TrafficLogFormat
{
public:
    // A longer line is refused by the reader, which never holds more of a
    // line than this. The writer writes every row whole: only a message of
    // more than about 40 million characters makes a line that long.
    static constexpr qsizetype kMaxLineBytes = 256 * 1024 * 1024;
    static constexpr char kComment = '#';

    // Appends the row's line, its line end included.
    void appendLine(QByteArray &out, const TrafficRow &row);
    // The same from the row's parts (the log's writer keeps short rows in
    // place rather than as a TrafficRow).
    void appendLine(QByteArray &out, qint64 time, TrafficRow::Direction direction, TrafficRow::Link link,
                    TrafficRow::Origin origin, QByteArrayView bytes, QStringView text);
    // The row's line without its line end (what Copy puts on the clipboard).
    QByteArray line(const TrafficRow &row);

    // The row a line stands for (without its line end); nothing, with the
    // reason in *error, when the line is malformed.
    static std::optional<TrafficRow> parseLine(QByteArrayView line, QString *error = nullptr);

    // The text as the last field writes it: a backslash doubled, \t \n \r,
    // and other control characters (below 32, 127 to 159) as \xHH.
    static QString escaped(QStringView text);
    // The text a last field stands for; nothing when an escape is malformed
    // or the field is not UTF-8.
    static std::optional<QString> unescaped(QByteArrayView field);

    // The field names of a direction, a link and an origin.
    static char directionMark(TrafficRow::Direction direction);
    static QByteArrayView linkName(TrafficRow::Link link);
    static QByteArrayView originName(TrafficRow::Origin origin);

private:
    void appendTime(char *&out, qint64 msecs);

    // "2026-12-13T18:04:05" and "+01:00" of the second last formatted.
    qint64 m_second = std::numeric_limits<qint64>::min();
    char m_dateTime[19] = {};
    char m_offset[6] = {};
};
