// SPDX-License-Identifier: MIT
#include "traffic/TrafficTooltip.h"

#include "link/LinkProtocol.h"
#include "traffic/ProtocolMeanings.h"
#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficText.h"

#include <QStringList>

namespace TrafficTooltip {

namespace {

using Row = TrafficRow;

// Panel rows have no link and give an empty string, which whereFrom reads as "no link".
QString linkText(const Row &row)
{
    switch (row.link) {
    case Row::Link::Local:
        return QStringLiteral("the local link");
    case Row::Link::Serial:
        return QStringLiteral("the serial link");
    case Row::Link::Panel:
        break;
    }
    return QString();
}

QString whereFrom(const Row &row)
{
    const QString link = linkText(row);
    switch (row.direction) {
    case Row::Direction::Received:
        // A received row with no link came from the panel itself, not from either link.
        return link.isEmpty() ? QStringLiteral("from the panel's own buttons") : QStringLiteral("received over ") + link;
    case Row::Direction::Sent:
        // Any origin other than User is reported as automatic.
        return (link.isEmpty() ? QStringLiteral("sent, no link open") : QStringLiteral("sent over ") + link) +
               (row.origin == Row::Origin::User ? QStringLiteral(", by a control") : QStringLiteral(", automatically"));
    case Row::Direction::Notice:
        break;
    }
    // Notices fall through the switch to here and name their link when they have one.
    return link.isEmpty() ? QStringLiteral("notice") : QStringLiteral("notice, ") + link;
}

QString shownMessage(const Row &row, bool hex)
{
    // The list's head of a long message, its control characters escaped.
    const QStringView head = TrafficText::head(row.text);
    // Notices are shown as escaped text even in hexadecimal mode, as the list shows them. The
    // hexadecimal form is trimmed of any spaces at its ends.
    QString shown = hex && row.direction != Row::Direction::Notice ? LinkProtocol::toHex(head).trimmed()
                                                                   : TrafficLogFormat::escaped(head);
    // The mark follows only when head() actually cut the text.
    if (head.size() < row.text.size())
        shown += TrafficText::cutMark(row.text.size());
    return shown;
}

} // namespace

QString text(const TrafficRow &row, const TrafficRow *previous, bool hex)
{
    QString time = TrafficText::clockTime(row.time);
    // The gap is the plain difference of the two rows' times in milliseconds.
    if (previous)
        time += QStringLiteral(", %1 ms after the row before").arg(row.time - previous->time);
    QStringList lines{time, whereFrom(row), shownMessage(row, hex)};
    const QString meaning = ProtocolMeanings::meaning(row.text, row.direction);
    if (!meaning.isEmpty())
        lines << meaning;
    return lines.join(u'\n');
}

QString toolTip(const TrafficRow &row, const TrafficRow *previous, bool hex)
{
    // toHtmlEscaped keeps a message such as "<b>" as text, and white-space:pre keeps the line
    // breaks and runs of spaces that the rich-text tooltip would otherwise fold.
    return QStringLiteral("<p style=\"white-space:pre\">") + text(row, previous, hex).toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace TrafficTooltip
