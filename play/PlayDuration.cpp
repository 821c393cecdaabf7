// SPDX-License-Identifier: MIT
#include "play/PlayDuration.h"

#include <QRegularExpression>

std::optional<qint64> PlayDuration::parseMs(const QString &text, QString *error)
{
    const auto refuse = [&](const QString &why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A bare number of 1 to 11 digits is seconds; it is matched apart because in the parts pattern
    // every number needs a unit.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,11}$"));
    // Each part is optional and capped in digits, so the sum below stays well inside qint64 before
    // the year check; the (?!s) keeps the minutes part from taking the m of "250ms".
    static const QRegularExpression parts(QStringLiteral("^(?:([0-9]{1,6})h)?(?:([0-9]{1,8})m(?!s))?(?:([0-9]{1,11})s)?"
                                                         "(?:([0-9]{1,14})ms)?$"));
    qint64 ms = 0;
    if (seconds.match(text).hasMatch()) {
        ms = text.toLongLong() * 1000;
    } else {
        const QRegularExpressionMatch m = parts.match(text);
        // With every part optional the parts pattern also matches the empty text, so that is
        // refused here.
        if (text.isEmpty() || !m.hasMatch())
            return refuse(QStringLiteral("\"%1\" is not a duration (say 90s, 10m, 2h or 1h30m)").arg(text));
        // 1h30m gives 3600000 + 30 * 60000 = 5400000 ms; a missing part captures nothing and
        // counts 0.
        ms = m.captured(1).toLongLong() * 3600000 + m.captured(2).toLongLong() * 60000 +
             m.captured(3).toLongLong() * 1000 + m.captured(4).toLongLong();
    }
    // Catches texts such as "0s" or "0h0m", which match but last nothing.
    if (ms <= 0)
        return refuse(QStringLiteral("a duration must be longer than 0"));
    if (ms > kLongestMs)
        return refuse(QStringLiteral("a duration must be at most a year"));
    return ms;
}

QString PlayDuration::clock(qint64 ms)
{
    // Whole seconds, truncated: 3723999 ms is 3723 s, shown as 1:02:03; 123000 ms shows as 2:03,
    // with no hour field under an hour.
    const qint64 s = ms / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
            .arg(s % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}
