// SPDX-License-Identifier: MIT
#include "tools/peer/PeerText.h"

#include "traffic/ProtocolMeanings.h"

namespace PeerText {

namespace {

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QByteArray> decode(QStringView typed, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    QByteArray bytes;
    qsizetype plainStart = 0;
    // Plain runs are copied whole: plainStart marks the first character not yet copied, and each
    // escape first flushes the run before it. Example: "a\x41b" gives "a", then 0x41, then "b",
    // that is "aAb".
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (typed[i] != u'\\')
            continue;
        bytes += typed.sliced(plainStart, i - plainStart).toUtf8();
        if (i + 1 >= typed.size())
            return fail(QStringLiteral("a lone \\ at the end (write \\\\ for a backslash)"));
        const QChar kind = typed[i + 1];
        if (kind == u'\\') {
            bytes += '\\';
        } else if (kind == u'n') {
            bytes += '\n';
        } else if (kind == u'r') {
            bytes += '\r';
        } else if (kind == u't') {
            bytes += '\t';
        } else if (kind == u'x') {
            // At most two characters are taken, fewer near the end, so "\x4" at the end fails
            // instead of reading past the text.
            const QStringView digits = typed.sliced(i + 2).first(qMin<qsizetype>(2, typed.size() - i - 2));
            const int high = digits.size() == 2 ? hexValue(digits[0]) : -1;
            const int low = digits.size() == 2 ? hexValue(digits[1]) : -1;
            if (high < 0 || low < 0)
                return fail(QStringLiteral("\\x needs two hexadecimal digits"));
            // Example: \xB3 gives 11 * 16 + 3 = 179.
            bytes += char(high * 16 + low);
            // Together with the ++i below, this moves i onto the last digit, so plainStart lands
            // just after the escape.
            i += 2;
        } else {
            return fail(QStringLiteral("unknown escape \\%1").arg(kind));
        }
        ++i;
        plainStart = i + 1;
    }
    // The run after the last escape; the whole text when there is no backslash.
    bytes += typed.sliced(plainStart).toUtf8();
    return bytes;
}

QString printable(const QByteArray &message)
{
    // Each byte is the character of that code, as the panel reads a balls byte.
    return ProtocolMeanings::typed(QString::fromLatin1(message));
}

QString hex(const QByteArray &message)
{
    // Example: the bytes 0x7B 0x0A print as "7B 0A".
    return QString::fromLatin1(message.toHex(' ').toUpper());
}

} // namespace PeerText
