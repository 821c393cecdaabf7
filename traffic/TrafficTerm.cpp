// SPDX-License-Identifier: MIT
#include "traffic/TrafficTerm.h"

namespace {

// Only the ASCII digits and the letters a to f, in either case, count as digits; any other unit
// gives -1, which the callers read as "not a hexadecimal digit".
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// "\xHH" at `at`: its value, or -1.
int escapedByte(const QString &typed, qsizetype at)
{
    // Four units are needed from `at`: in "\x4a" (size 4) at 0 passes, since 0 + 3 < 4, while a
    // trailing "\x4" of size 3 gives -1 and is then read by the caller's other rules.
    if (at + 3 >= typed.size())
        return -1;
    if (typed[at] != u'\\' || (typed[at + 1] != u'x' && typed[at + 1] != u'X'))
        return -1;
    const int high = hexValue(typed[at + 2]);
    const int low = hexValue(typed[at + 3]);
    // Example: "\x4a" gives 4 * 16 + 10 = 74; one bad digit in either place makes the whole escape
    // -1.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

TrafficTerm TrafficTerm::parse(const QString &typed, bool hex, Qt::CaseSensitivity caseSensitivity)
{
    TrafficTerm term;
    term.m_typed = typed;
    term.m_hex = hex;
    term.m_case = caseSensitivity;
    // In hexadecimal only spaces type nothing. As text, a term of only spaces is still a term,
    // since a message may hold spaces. Example: "  " is empty with hex true but not with hex
    // false.
    term.m_empty = typed.trimmed().isEmpty() && (hex || typed.isEmpty());
    if (term.m_empty)
        return term;

    if (hex) {
        for (qsizetype i = 0; i < typed.size();) {
            if (typed[i].isSpace()) {
                ++i;
                continue;
            }
            // The escape is tried before a plain digit pair, so "\xB3" becomes one byte and the
            // backslash is not rejected as a non-digit.
            if (const int escaped = escapedByte(typed, i); escaped >= 0) {
                term.m_bytes += char(escaped);
                i += 4;
                continue;
            }
            const int high = hexValue(typed[i]);
            const int low = i + 1 < typed.size() ? hexValue(typed[i + 1]) : -1;
            // A first unit that is no digit, or a digit followed by a unit that is neither a digit
            // nor a space, is a wrong character. A lone digit at the end or before a space is half
            // a byte and gets the other message. Example: "BZ" gives the first error, "B" and "B
            // 3" the second.
            if (high < 0 || (low < 0 && i + 1 < typed.size() && !typed[i + 1].isSpace())) {
                term.m_error = QStringLiteral("not hexadecimal: type two digits a byte, as in B3 or \\xB3");
                return term;
            }
            if (low < 0) {
                term.m_error = QStringLiteral("type two hexadecimal digits a byte");
                return term;
            }
            term.m_bytes += char(high * 16 + low);
            i += 2;
        }
        // One byte lets matchesSingle compare a one-character message with one unit, without the
        // scan in matches.
        if (term.m_bytes.size() == 1) {
            term.m_singleLength = true;
            term.m_single[0] = uchar(term.m_bytes[0]);
        }
        return term;
    }

    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        // A backslash that is the last unit stays a backslash.
        if (c != u'\\' || i + 1 >= typed.size()) {
            term.m_text += c;
            continue;
        }
        // \xHH gives the character with that code, 0 to 255. The loop's own ++i adds the fourth
        // step to the three here.
        if (const int escaped = escapedByte(typed, i); escaped >= 0) {
            term.m_text += QChar(escaped);
            i += 3;
            continue;
        }
        const QChar next = typed[i + 1];
        // Only \\, \t, \n and \r are escapes besides \xHH; the ++i skips the escaped letter.
        if (next == u'\\' || next == u't' || next == u'n' || next == u'r') {
            term.m_text += next == u'\\' ? u'\\' : next == u't' ? u'\t' : next == u'n' ? u'\n' : u'\r';
            ++i;
        } else {
            // A backslash that starts no escape stands for itself.
            term.m_text += c;
        }
    }
    // Case-insensitive terms keep the other case in the second slot, so matchesSingle needs two
    // compares. Case-sensitive terms hold the same unit twice, so the second compare repeats the
    // first.
    if (term.m_text.size() == 1) {
        const QChar c = term.m_text.front();
        term.m_singleLength = true;
        term.m_single[0] = c.unicode();
        term.m_single[1] = caseSensitivity == Qt::CaseInsensitive
                               ? (c.isLower() ? c.toUpper().unicode() : c.toLower().unicode())
                               : c.unicode();
    }
    return term;
}

bool TrafficTerm::matches(QStringView text, bool notice) const
{
    // An empty or invalid term matches nothing, not everything.
    if (m_empty || !isValid())
        return false;
    if (!m_hex)
        return text.contains(m_text, m_case);
    // Notices are never shown in hexadecimal, so a byte term never finds one.
    if (notice)
        return false;
    const qsizetype length = m_bytes.size();
    // Each UTF-16 unit's low eight bits are compared with a byte, the same test matchesSingle
    // makes.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    // Each start position is compared byte by byte. A term longer than the text loops zero times
    // and gives false.
    for (qsizetype at = 0; at + length <= text.size(); ++at) {
        qsizetype k = 0;
        while (k < length && (units[at + k] & 0xFF) == uchar(m_bytes[k]))
            ++k;
        if (k == length)
            return true;
    }
    return false;
}
