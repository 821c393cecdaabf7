// SPDX-License-Identifier: MIT
#include "traffic/TrafficText.h"

#include "link/LinkProtocol.h"

#include <QDateTime>

namespace TrafficText {

QStringView head(const QString &message)
{
    // A message at or under the limit is returned whole, as a view of the string itself.
    if (message.size() <= kShownCharacters)
        return message;
    qsizetype cut = kShownCharacters;
    // If the last unit kept starts a surrogate pair, the cut moves back one so that the pair is
    // not split, and the head is then 255 units.
    if (message.at(cut - 1).isHighSurrogate())
        --cut;
    return QStringView(message).first(cut);
}

QString cutMark(qsizetype length)
{
    return QStringLiteral("\u2026 (%1 characters)").arg(length);
}

QString shown(const QString &message, bool hex)
{
    if (message.size() <= kShownCharacters)
        return hex ? LinkProtocol::toHex(message) : message;
    const QStringView cut = head(message);
    // The mark carries the whole message's length in units, not the length of the head.
    return (hex ? LinkProtocol::toHex(cut) : cut.toString()) + cutMark(message.size());
}

QString clockTime(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("hh:mm:ss.zzz"));
}

} // namespace TrafficText
