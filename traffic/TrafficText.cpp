// SPDX-License-Identifier: MIT
#include "traffic/TrafficText.h"

#include "link/LinkProtocol.h"

#include <QDateTime>

namespace TrafficText {

QString shown(const QString &message, bool hex)
{
    if (message.size() <= kShownCharacters)
        return hex ? LinkProtocol::toHex(message) : message;
    qsizetype cut = kShownCharacters;
    // Never half of a character that takes two units.
    if (message.at(cut - 1).isHighSurrogate())
        --cut;
    const QStringView head = QStringView(message).first(cut);
    const QString length = QStringLiteral("\u2026 (%1 characters)").arg(message.size());
    return (hex ? LinkProtocol::toHex(head) : head.toString()) + length;
}

QString clockTime(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("hh:mm:ss.zzz"));
}

} // namespace TrafficText
