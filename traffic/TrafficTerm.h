// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the user looks for in the traffic list, read the way the list shows
// its messages:
// - as text (the list shows ASCII): the message text, ignoring case unless
//   asked; \xHH stands for the character with that code ("\xB3", the balls
//   byte), \\ for a backslash, \t \n \r for those characters;
// - as bytes (the list shows hexadecimal): two hexadecimal digits a byte,
//   spaces between them or not ("B3", "b3 81", "\xB3\x81"), compared with
//   the codes the list shows for each character.
// A notice is found by its text only: the list never shows it in hexadecimal.
class TrafficTerm
{
public:
    TrafficTerm() = default;
    static TrafficTerm parse(const QString &typed, bool hex, Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive);

    // Nothing typed: nothing to look for.
    bool isEmpty() const { return m_empty; }
    // A term that cannot be looked for (hexadecimal that is not whole bytes);
    // error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString typed() const { return m_typed; }
    bool isHex() const { return m_hex; }

    // Whether a message (or, `notice` true, a notice) holds the term.
    bool matches(QStringView text, bool notice) const;
    // The same for a message of one character: the list's common case, asked
    // for tens of millions of rows in a row.
    bool matchesSingle(char16_t unit, bool notice) const
    {
        if (!m_singleLength)
            return false;
        if (m_hex)
            return !notice && (unit & 0xFF) == m_single[0];
        return unit == m_single[0] || unit == m_single[1];
    }

    bool operator==(const TrafficTerm &other) const
    {
        return m_typed == other.m_typed && m_hex == other.m_hex && m_case == other.m_case;
    }

private:
    QString m_typed;
    bool m_hex = false;
    bool m_empty = true;
    Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
    QString m_error;
    // Text: the characters to find; hexadecimal: the bytes.
    QString m_text;
    QByteArray m_bytes;
    // A term of one character: the units a one-character message holding it
    // may be (its upper and lower case); of one byte: the byte.
    bool m_singleLength = false;
    char16_t m_single[2] = {0, 0};
};
