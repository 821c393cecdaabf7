// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Durations as people write them on a command line or in a scenario: "90s",
// "10m", "2h", "1h30m", "250ms", or a plain number of seconds.
class PlayDuration
{
public:
    // The longest duration taken: a year.
    static constexpr qint64 kLongestMs = 366LL * 24 * 3600 * 1000;

    // Milliseconds; nothing, with the reason in *error, for a text that is
    // no duration, 0 or longer than a year.
    static std::optional<qint64> parseMs(const QString &text, QString *error = nullptr);
    // "1:02:03" or "2:03": hours, minutes and seconds.
    static QString clock(qint64 ms);
};
