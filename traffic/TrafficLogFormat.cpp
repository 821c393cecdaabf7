// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogFormat.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

using Row = TrafficRow;

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Length with a numeric offset; the UTC form ending in Z is 5 shorter (24).
constexpr qsizetype kTimeLength = 29; // 2026-12-13T18:04:05.123+01:00
// Time, direction, link, origin, bytes, text: five tabs between six fields.
constexpr qsizetype kFields = 6;

// Room for one row's line: the fixed fields, two digits a byte, and at most
// four bytes a text unit (an escape \xHH; UTF-8 needs three at most, or four
// for a pair of units).
qsizetype lineBound(QByteArrayView bytes, QStringView text)
{
    // The 64 covers the fixed parts: 29 time, 1 mark, at most 6 link, at most 4 origin, 5 tabs and
    // 1 newline, which is 46. Example: 3 bytes and 10 text units give 64+6+40=110.
    return 64 + 2 * bytes.size() + 4 * text.size();
}

void putDigits(char *out, int value, int count)
{
    // Fills right to left, padding with zeros: value 7 with count 2 gives "07". Digits beyond
    // count are dropped.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

bool isControl(char16_t u)
{
    // C0 controls, DEL, and the C1 range 0x80 to 0x9F.
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

// Writes the text escaped, as UTF-8; returns the end.
char *putText(char *out, QStringView text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *const end = u + text.size();
    for (; u < end; ++u) {
        const char16_t c = *u;
        // Printable ASCII goes out as itself, except the backslash, which must be escaped so that
        // unescaped() can tell it from an escape.
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            *out++ = char(c);
        } else if (c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r') {
            *out++ = '\\';
            *out++ = c == u'\\' ? '\\' : c == u'\t' ? 't' : c == u'\n' ? 'n' : 'r';
        } else if (isControl(c)) {
            *out++ = '\\';
            *out++ = 'x';
            *out++ = kHexDigits[c >> 4];
            *out++ = kHexDigits[c & 0xF];
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && u + 1 < end && QChar::isLowSurrogate(u[1])) {
            // A high surrogate followed by a low one is one code point of four UTF-8 bytes:
            // U+10000 gives F0 90 80 80.
            const char32_t code = QChar::surrogateToUcs4(c, u[1]);
            ++u;
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            // A lone surrogate is not text: the replacement character stands in.
            const char16_t code = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c;
            *out++ = char(0xE0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        }
    }
    // Points past the last byte written; the caller sizes the buffer.
    return out;
}

char *putName(char *out, QByteArrayView name)
{
    // An empty name, such as an origin not in the table, writes nothing.
    memcpy(out, name.data(), size_t(name.size()));
    return out + name.size();
}

int hexValue(char c)
{
    // Both upper and lower case digits are accepted; anything else gives -1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    // The year is counted from March, so the leap day falls last. Traced for 1970-01-01: year
    // 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 584388+135080-719468 gives
    // 0.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The digits at `at` as a number; -1 unless they are all digits.
int number(QByteArrayView text, qsizetype at, qsizetype count)
{
    // No bounds check here; parseTime has already checked the length.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> parseTime(QByteArrayView t)
{
    // A 24-byte time ending in Z is UTC. Each other form must be exactly 29 bytes before any index
    // is read.
    const bool utc = t.size() == kTimeLength - 5 && t.back() == 'Z';
    if (t.size() != kTimeLength && !utc)
        return std::nullopt;
    // The separators sit at fixed places: -, -, T, :, : at indexes 4, 7, 10, 13 and 16.
    for (const auto &[at, mark] : std::array<std::pair<int, char>, 5>{
             {{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}}}) {
        if (t[at] != mark)
            return std::nullopt;
    }
    const int year = number(t, 0, 4), month = number(t, 5, 2), day = number(t, 8, 2);
    const int hour = number(t, 11, 2), minute = number(t, 14, 2), second = number(t, 17, 2);
    // The milliseconds must follow a dot; without it msec is -1 and the time is refused.
    const int msec = t[19] == '.' ? number(t, 20, 3) : -1;
    // QDate::isValid turns away dates such as February 30. A second of 60 is refused too.
    if (year < 0 || !QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || msec < 0)
        return std::nullopt;
    int offset = 0;
    if (!utc) {
        const char sign = t[23];
        const int offsetHours = number(t, 24, 2), offsetMinutes = number(t, 27, 2);
        if ((sign != '+' && sign != '-') || t[26] != ':' || offsetHours < 0 || offsetHours > 23 ||
            offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // For +01:00 the offset is 3600; subtracting it at the next step turns local time into
        // UTC.
        offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60;
    }
    // 1970-01-01T01:00:00.000+01:00 gives 0*86400+3600-3600, which is 0 ms.
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return seconds * 1000 + msec;
}

template <class Value, size_t N>
std::optional<Value> byName(QByteArrayView field, const std::array<std::pair<QByteArrayView, Value>, N> &names)
{
    for (const auto &[name, value] : names) {
        if (field == name)
            return value;
    }
    return std::nullopt;
}

// Each table serves both ways: byName parses a field, and the name lookups write one.
const std::array<std::pair<QByteArrayView, Row::Link>, 3> kLinks{
    {{"panel", Row::Link::Panel}, {"local", Row::Link::Local}, {"serial", Row::Link::Serial}}};
const std::array<std::pair<QByteArrayView, Row::Origin>, 2> kOrigins{
    {{"user", Row::Origin::User}, {"auto", Row::Origin::Auto}}};
const std::array<std::pair<QByteArrayView, Row::Direction>, 3> kDirections{
    {{"<", Row::Direction::Received}, {">", Row::Direction::Sent}, {"!", Row::Direction::Notice}}};

std::optional<TrafficRow> refuse(QString *error, const QString &reason)
{
    // The error pointer may be null when the caller wants no reason.
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

char TrafficLogFormat::directionMark(TrafficRow::Direction direction)
{
    // The mark is the first byte of the name; a direction not in the table writes '?'.
    for (const auto &[name, value] : kDirections) {
        if (value == direction)
            return name[0];
    }
    return '?';
}

QByteArrayView TrafficLogFormat::linkName(TrafficRow::Link link)
{
    for (const auto &[name, value] : kLinks) {
        if (value == link)
            return name;
    }
    return {};
}

QByteArrayView TrafficLogFormat::originName(TrafficRow::Origin origin)
{
    for (const auto &[name, value] : kOrigins) {
        if (value == origin)
            return name;
    }
    return {};
}

void TrafficLogFormat::appendTime(char *&out, qint64 msecs)
{
    // Floor division: times before 1970 count down from the second before.
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    const int millis = int(msecs - second * 1000);
    // The date, time and offset text is remade only when the second changes; rows in the same
    // second reuse it.
    if (second != m_second) {
        m_second = second;
        // Converted in local time, so the written offset is the local offset at that moment.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second);
        const QDate date = local.date();
        const QTime time = local.time();
        // The year is clamped to 0..9999, because the field has room for four digits only.
        putDigits(m_dateTime, qBound(0, date.year(), 9999), 4);
        m_dateTime[4] = '-';
        putDigits(m_dateTime + 5, date.month(), 2);
        m_dateTime[7] = '-';
        putDigits(m_dateTime + 8, date.day(), 2);
        m_dateTime[10] = 'T';
        putDigits(m_dateTime + 11, time.hour(), 2);
        m_dateTime[13] = ':';
        putDigits(m_dateTime + 14, time.minute(), 2);
        m_dateTime[16] = ':';
        putDigits(m_dateTime + 17, time.second(), 2);
        // The offset is taken in whole minutes: -90 gives "-01:30".
        const int offsetMinutes = local.offsetFromUtc() / 60;
        m_offset[0] = offsetMinutes < 0 ? '-' : '+';
        putDigits(m_offset + 1, qAbs(offsetMinutes) / 60, 2);
        m_offset[3] = ':';
        putDigits(m_offset + 4, qAbs(offsetMinutes) % 60, 2);
    }
    // 19 bytes of date and time, a dot, 3 of millis and 6 of offset: 29 in all, matching
    // kTimeLength.
    memcpy(out, m_dateTime, sizeof m_dateTime);
    out += sizeof m_dateTime;
    *out++ = '.';
    putDigits(out, millis, 3);
    out += 3;
    memcpy(out, m_offset, sizeof m_offset);
    out += sizeof m_offset;
}

void TrafficLogFormat::appendLine(QByteArray &out, const TrafficRow &row)
{
    appendLine(out, row.time, row.direction, row.link, row.origin, row.bytes, row.text);
}

void TrafficLogFormat::appendLine(QByteArray &out, qint64 time, TrafficRow::Direction direction,
                                  TrafficRow::Link link, TrafficRow::Origin origin, QByteArrayView bytes,
                                  QStringView text)
{
    const qsizetype start = out.size();
    // The buffer grows to the bound first and is written through a raw pointer. The resize at the
    // end then cuts it to what was written.
    out.resize(start + lineBound(bytes, text));
    char *const begin = out.data() + start;
    char *p = begin;
    appendTime(p, time);
    *p++ = '\t';
    *p++ = directionMark(direction);
    *p++ = '\t';
    p = putName(p, linkName(link));
    *p++ = '\t';
    // Only a sent row has an origin; for the others the field stays empty, which parseLine
    // requires.
    if (direction == Row::Direction::Sent)
        p = putName(p, originName(origin));
    *p++ = '\t';
    // Two upper-case hex digits per byte: 0x0A gives "0A".
    for (const char byte : bytes) {
        *p++ = kHexDigits[uchar(byte) >> 4];
        *p++ = kHexDigits[uchar(byte) & 0xF];
    }
    *p++ = '\t';
    p = putText(p, text);
    *p++ = '\n';
    out.resize(start + (p - begin));
}

QByteArray TrafficLogFormat::line(const TrafficRow &row)
{
    QByteArray text;
    appendLine(text, row);
    // The newline from appendLine is dropped; the rest of the line is unchanged.
    text.chop(1);
    return text;
}

std::optional<TrafficRow> TrafficLogFormat::parseLine(QByteArrayView line, QString *error)
{
    std::array<QByteArrayView, kFields> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < kFields; ++i) {
        // The sixth field runs to the end of the line, so any extra tab ends up inside it.
        const qsizetype tab = i + 1 < kFields ? line.indexOf('\t', start) : line.size();
        if (tab < 0)
            return refuse(error, QStringLiteral("%1 fields instead of %2").arg(i + 1).arg(kFields));
        fields[i] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    // A tab left in the text field means a seventh field.
    if (fields.back().contains('\t'))
        return refuse(error, QStringLiteral("more than %1 fields").arg(kFields));

    TrafficRow row;
    const std::optional<qint64> time = parseTime(fields[0]);
    if (!time)
        return refuse(error, QStringLiteral("the time is not like 2026-12-13T18:04:05.123+01:00"));
    row.time = *time;
    const auto direction = byName(fields[1], kDirections);
    if (!direction)
        return refuse(error, QStringLiteral("the direction is not <, > or !"));
    row.direction = *direction;
    const auto link = byName(fields[2], kLinks);
    if (!link)
        return refuse(error, QStringLiteral("the link is not panel, local or serial"));
    row.link = *link;
    if (row.direction == Row::Direction::Sent) {
        const auto origin = byName(fields[3], kOrigins);
        if (!origin)
            return refuse(error, QStringLiteral("the origin of a sent row is not user or auto"));
        row.origin = *origin;
    } else if (!fields[3].isEmpty()) {
        return refuse(error, QStringLiteral("only a sent row has an origin"));
    }
    const QByteArrayView hex = fields[4];
    // Each byte needs two digits, so an odd count cannot be split into bytes.
    if (hex.size() % 2 != 0)
        return refuse(error, QStringLiteral("the bytes have an odd number of hexadecimal digits"));
    row.bytes.resize(hex.size() / 2);
    for (qsizetype i = 0; i < row.bytes.size(); ++i) {
        const int high = hexValue(hex[2 * i]), low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return refuse(error, QStringLiteral("the bytes are not hexadecimal"));
        row.bytes[i] = char(high * 16 + low);
    }
    std::optional<QString> text = unescaped(fields[5]);
    if (!text)
        return refuse(error, QStringLiteral("the text has a malformed escape or is not UTF-8"));
    row.text = std::move(*text);
    return row;
}

QString TrafficLogFormat::escaped(QStringView text)
{
    // At most four bytes per unit, the same bound that lineBound uses.
    QByteArray out(4 * text.size(), Qt::Uninitialized);
    char *const end = putText(out.data(), text);
    // Escapes stay visible as text, and non-ASCII characters come back as themselves.
    return QString::fromUtf8(out.constData(), end - out.constData());
}

std::optional<QString> TrafficLogFormat::unescaped(QByteArrayView field)
{
    // Nearly every message is plain ASCII: its bytes are its characters.
    if (std::all_of(field.begin(), field.end(), [](char c) { return c != '\\' && uchar(c) < 0x80; }))
        return QString::fromLatin1(field);
    QByteArray raw;
    raw.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            raw += c;
            continue;
        }
        // A backslash as the last byte starts no escape.
        if (i + 1 >= field.size())
            return std::nullopt;
        const char kind = field[++i];
        if (kind == '\\' || kind == 't' || kind == 'n' || kind == 'r') {
            raw += kind == '\\' ? '\\' : kind == 't' ? '\t' : kind == 'n' ? '\n' : '\r';
        } else if (kind == 'x' && i + 2 < field.size() && hexValue(field[i + 1]) >= 0 &&
                   hexValue(field[i + 2]) >= 0) {
            // The code is a character, not a byte: \xE9 is written as UTF-8 C3 A9, which gives é.
            // This matches putText, which escapes only codes below 0xA0.
            const int code = hexValue(field[i + 1]) * 16 + hexValue(field[i + 2]);
            i += 2;
            // Below 128 a byte is its character; 128 to 255 are characters
            // whose UTF-8 takes two bytes.
            if (code < 0x80) {
                raw += char(code);
            } else {
                raw += char(0xC0 | (code >> 6));
                raw += char(0x80 | (code & 0x3F));
            }
        } else {
            return std::nullopt;
        }
    }
    // Raw non-ASCII bytes in the field are checked here; invalid UTF-8 makes hasError true and the
    // text is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
