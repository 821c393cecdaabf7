// SPDX-License-Identifier: MIT
#include "link/LinkProtocol.h"

#include <array>

namespace LinkProtocol {

namespace {

// Only A to Z are shifted to lower case, so 'Q' (0x51) becomes 'q' (0x71), while every other code
// unit, accented letters included, is returned unchanged.
constexpr char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Compares code unit by code unit with no bounds check: callers must make sure that from +
// needle.size() does not exceed haystack.size().
bool sameAt(QStringView haystack, qsizetype from, QStringView needle)
{
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (foldAscii(haystack[from + i].unicode()) != foldAscii(needle[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

bool sameText(QStringView a, QStringView b)
{
    // The size test comes first, which keeps sameAt within both views.
    return a.size() == b.size() && sameAt(a, 0, b);
}

bool containsText(QStringView haystack, QStringView needle)
{
    // The loop bound keeps each sameAt call in range; an empty needle matches at 0, even in an
    // empty haystack.
    for (qsizetype from = 0; from + needle.size() <= haystack.size(); ++from) {
        if (sameAt(haystack, from, needle))
            return true;
    }
    return false;
}

bool isPlayfieldPeer(QStringView token)
{
    return sameText(token, kPlayfieldToken) || sameText(token, kOwnToken);
}

bool isIdentityToken(QStringView message)
{
    // Any "}" after the opening brace counts, so "{}" is already a token; indexOf gives -1 when
    // there is none.
    return message.startsWith(kBraceOpen) && message.indexOf(kBraceClose, 1) >= 1;
}

bool isBallsCount(QStringView message)
{
    // The test is strictly above 128, so a first code of 128 itself is not a count.
    return !message.isEmpty() && message.front().unicode() > 128;
}

QChar ballsCountCharacter(QStringView message)
{
    // Expects a message isBallsCount accepted; 0xB1 gives '1' (0x31), and so does 0x1B1, since
    // only the low seven bits are kept.
    return QChar(char16_t(message.front().unicode() & 0x7F));
}

bool isEchoed(QStringView message)
{
    // Built once, on first use; the order does not matter because any match returns true.
    static const std::array<QString, 8> echoed{kReset,          kLiftBall,      kOpenBallboard, kCloseBallboard,
                                               kYellowLightOn,  kYellowLightOff, kRedLightOn,   kRedLightOff};
    for (const QString &e : echoed) {
        if (sameText(message, e))
            return true;
    }
    return false;
}

QString holeCommand(int index)
{
    // The index is not range-checked: index 1 gives code 65 "A", and index 3 gives 67 "C".
    return QString(QChar(char16_t(64 + index)));
}

QString toHex(QStringView text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        // Only the low byte is shown, so U+0141 gives "41 "; the last pair also gets its trailing
        // space, and empty text gives an empty string.
        const unsigned low = c.unicode() & 0xFF;
        out.append(QLatin1Char(digits[low >> 4]));
        out.append(QLatin1Char(digits[low & 0xF]));
        out.append(QLatin1Char(' '));
    }
    return out;
}

} // namespace LinkProtocol
