// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficLogReader.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

namespace {

using Row = TrafficRow;

// Central European time: +01:00 in winter, +02:00 in summer.
const char *const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// 2026-12-13T17:04:05.123 UTC.
constexpr qint64 kWinter = 1797181445123;

// Sets TZ and calls tzset() so the C library's local-time conversions take the new zone at once;
// without tzset() the zone read earlier could stay in use.
void useZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Fields go in the order the aggregate holds them: time, direction, link, origin, bytes, text; the
// time defaults to kWinter so most expected lines share one timestamp.
Row row(Row::Direction direction, Row::Link link, Row::Origin origin, const QByteArray &bytes, const QString &text,
        qint64 time = kWinter)
{
    return Row{time, direction, link, origin, bytes, text};
}

// Reads rows until End. A Bad line adds its error and reading goes on with the next line; a
// Truncated line also adds its error but stops the loop, since nothing can follow it.
QList<Row> readAll(QIODevice &device, QStringList *problems = nullptr)
{
    TrafficLogReader reader(device);
    QList<Row> rows;
    Row next;
    for (;;) {
        const auto status = reader.next(&next);
        if (status == TrafficLogReader::Status::Row)
            rows << next;
        else if (status == TrafficLogReader::Status::End)
            break;
        else if (problems)
            *problems << reader.error();
        if (status == TrafficLogReader::Status::Truncated)
            break;
    }
    return rows;
}

// Origin is compared only for sent rows: received and notice lines carry an empty origin field, so
// the origin a test gave such a row is not kept through a write and read.
bool sameRow(const Row &a, const Row &b)
{
    return a.time == b.time && a.direction == b.direction && a.link == b.link &&
           (a.direction != Row::Direction::Sent || a.origin == b.origin) && a.bytes == b.bytes && a.text == b.text;
}

// Endless lines of 'a' without a line end, for a line far longer than any allowed.
class Endless : public QIODevice
{
public:
    // Opens itself read-only in the constructor, so a reader can take it straight away.
    explicit Endless(qint64 length) : m_left(length) { open(ReadOnly); }

protected:
    // Serves 'a' bytes until m_left reaches zero, then on the same call appends the tail. If the
    // 'a's end exactly at a call's size, count equals size, and the tail starts on the next call
    // with count 0. m_tail keeps the tail's progress across calls; once the tail is spent, a call
    // returns 0, which ends the device.
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 count = qMin(size, m_left);
        memset(data, 'a', size_t(count));
        m_left -= count;
        if (m_left == 0 && count < size) {
            // The long line ends, and a good one follows.
            const QByteArray tail = "\n2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t71\tq\n";
            const qint64 more = qMin<qint64>(tail.size() - m_tail, size - count);
            memcpy(data + count, tail.constData() + m_tail, size_t(more));
            m_tail += more;
            return count + more;
        }
        return count;
    }
    // Writing is refused by returning -1: the device is only ever read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_left;
    qint64 m_tail = 0;
};

} // namespace

// Needed so QTest::addColumn<Row> and QFETCH(Row, ...) can carry rows in the data tables.
Q_DECLARE_METATYPE(TrafficRow)

class tst_TrafficLogFormat : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts in the same zone, because localTimeWithItsOffset switches TZ per data row.
    void init() { useZone(kBerlin); }
    void lines_data();
    void lines();
    void localTimeWithItsOffset_data();
    void localTimeWithItsOffset();
    void writtenAndReadBack();
    void loneSurrogateWrittenAsReplacement();
    void malformedLinesRefused_data();
    void malformedLinesRefused();
    void readerPassesCommentsAndGoesOnAfterABadLine();
    void readerLeavesOutATruncatedLastLine();
    void readerRefusesALineLongerThanItHolds();
    void theDocumentsExamplesAreRows();
};

// Each data row pairs a row with its exact line: six tab-separated fields of time with its offset,
// direction sign, link, origin (empty unless sent), bytes as uppercase hex, and escaped text.
void tst_TrafficLogFormat::lines_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QByteArray>("line");
    using D = Row::Direction;
    using L = Row::Link;
    using O = Row::Origin;
    QTest::newRow("sent by a control") << row(D::Sent, L::Local, O::User, "H", "H")
                                       << QByteArray("2026-12-13T18:04:05.123+01:00\t>\tlocal\tuser\t48\tH");
    QTest::newRow("answer sent on its own") << row(D::Sent, L::Serial, O::Auto, "{Dovrenkast}", "{Dovrenkast}")
                                            << QByteArray("2026-12-13T18:04:05.123+01:00\t>\tserial\tauto\t"
                                                          "7B446F7672656E6B6173747D\t{Dovrenkast}");
    // The row is given O::User, yet the line has an empty origin field: a received row writes no
    // origin.
    QTest::newRow("received has no origin") << row(D::Received, L::Panel, O::User, "q", "q")
                                            << QByteArray("2026-12-13T18:04:05.123+01:00\t<\tpanel\t\t71\tq");
    // The raw byte goes into the hex field as is, while the text field holds the UTF-8 encoding of
    // the same code point (two bytes).
    QTest::newRow("balls byte: raw byte, text as UTF-8")
        << row(D::Received, L::Serial, O::Auto, "\xB3", QString(QChar(0xB3)))
        << QByteArray("2026-12-13T18:04:05.123+01:00\t<\tserial\t\tB3\t\xC2\xB3");
    QTest::newRow("notice") << row(D::Notice, L::Local, O::Auto, {}, "12 messages dropped")
                            << QByteArray("2026-12-13T18:04:05.123+01:00\t!\tlocal\t\t\t12 messages dropped");
    // Backslash, tab, CR, LF, 0x01, 0x7F and U+0085 are escaped; U+00A0 is written as plain UTF-8,
    // so only controls are escaped.
    QTest::newRow("control characters and backslashes")
        << row(D::Received, L::Local, O::Auto, "\\\t\x01", QStringLiteral("\\\t\r\n\x01\x7F\u0085\u00A0"))
        << QByteArray("2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t5C0901\t\\\\\\t\\r\\n\\x01\\x7F\\x85\xC2\xA0");
    QTest::newRow("empty message") << row(D::Received, L::Local, O::Auto, {}, {})
                                   << QByteArray("2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t\t");
    // 120 ms before kWinter turns .123 into .003: milliseconds keep three digits with leading
    // zeros.
    QTest::newRow("milliseconds padded") << row(D::Sent, L::Local, O::User, "t", "t", kWinter - 120)
                                         << QByteArray("2026-12-13T18:04:05.003+01:00\t>\tlocal\tuser\t74\tt");
}

// appendLine must add the same bytes as line(), plus one line end, after whatever the buffer
// already held.
void tst_TrafficLogFormat::lines()
{
    QFETCH(Row, row);
    QFETCH(QByteArray, line);
    QCOMPARE(TrafficLogFormat().line(row), line);
    QByteArray appended = "before\n";
    TrafficLogFormat().appendLine(appended, row);
    QCOMPARE(appended, "before\n" + line + "\n");
}

void tst_TrafficLogFormat::localTimeWithItsOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("winter") << QByteArray(kBerlin) << kWinter << QByteArray("2026-12-13T18:04:05.123+01:00");
    // 165 days earlier falls in summer, so the same UTC moment is written an hour later, with
    // +02:00.
    QTest::newRow("summer") << QByteArray(kBerlin) << kWinter - 165 * 86400000LL
                            << QByteArray("2026-07-01T19:04:05.123+02:00");
    QTest::newRow("behind UTC") << QByteArray("EST5") << kWinter << QByteArray("2026-12-13T12:04:05.123-05:00");
    QTest::newRow("half hours") << QByteArray("IST-5:30") << kWinter << QByteArray("2026-12-13T22:34:05.123+05:30");
    QTest::newRow("UTC") << QByteArray("UTC0") << kWinter << QByteArray("2026-12-13T17:04:05.123+00:00");
    // One millisecond before the epoch is written as .999 of the previous second, so negative
    // times round down, not toward zero.
    QTest::newRow("before 1970") << QByteArray("UTC0") << qint64(-1) << QByteArray("1969-12-31T23:59:59.999+00:00");
}

void tst_TrafficLogFormat::localTimeWithItsOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, time);
    QFETCH(QByteArray, written);
    useZone(zone.constData());
    const QByteArray line = TrafficLogFormat().line(row(Row::Direction::Received, Row::Link::Local,
                                                        Row::Origin::Auto, "q", "q", time));
    // Only the leading time field is compared; the rest of the line is checked by lines().
    QCOMPARE(line.first(written.size()), written);
    // Read back in any zone, it is the same moment.
    useZone(kBerlin);
    // Parsed in another zone than it was written in, the offset in the line must still give back
    // the same millisecond count.
    const std::optional<Row> read = TrafficLogFormat::parseLine(line);
    QVERIFY(read);
    QCOMPARE(read->time, time);
}

void tst_TrafficLogFormat::writtenAndReadBack()
{
    using D = Row::Direction;
    using L = Row::Link;
    using O = Row::Origin;
    // The length is given because the literal holds bytes that are not UTF-8.
    QByteArray notUtf8("\xFF\xFE{x}", 5);
    // Every code point below 0xA0, which takes in C0 controls, DEL and C1 controls, all in one
    // text.
    const QString everyControl = [] {
        QString text;
        for (char16_t c = 0; c < 0xA0; ++c)
            text += QChar(c);
        return text;
    }();
    const QList<Row> rows{
        row(D::Received, L::Local, O::Auto, "{PalmSprings}", "{PalmSprings}"),
        row(D::Sent, L::Local, O::User, "H", "H", kWinter + 1),
        row(D::Sent, L::Serial, O::Auto, "?", "?", kWinter + 1000),
        row(D::Received, L::Serial, O::Auto, "\xB3", QString(QChar(0xB3)), kWinter + 86400000),
        row(D::Notice, L::Panel, O::Auto, {}, "a notice\twith a tab"),
        row(D::Received, L::Local, O::Auto, everyControl.toUtf8(), everyControl),
        row(D::Received, L::Local, O::Auto, notUtf8, QString::fromLatin1(notUtf8)),
        row(D::Received, L::Local, O::Auto, "\xF0\x9F\x8E\xB1", QStringLiteral("\U0001F3B1")),
        row(D::Received, L::Local, O::Auto, QByteArray(1 << 20, 'x'), QString(1 << 20, u'\\')),
        row(D::Received, L::Local, O::Auto, {}, {}),
    };
    QByteArray file;
    TrafficLogFormat format;
    for (const Row &r : rows)
        format.appendLine(file, r);
    // One row a line: nothing in a row can end a line or add a field.
    QCOMPARE(file.count('\n'), rows.size());
    // mid() drops the empty piece after the final newline; five tabs per line means six fields.
    for (const QByteArray &line : file.split('\n').mid(0, rows.size()))
        QCOMPARE(line.count('\t'), 5);

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QStringList problems;
    const QList<Row> read = readAll(buffer, &problems);
    // Any Bad or Truncated status would show up here as a problem.
    QCOMPARE(problems, QStringList());
    QCOMPARE(read.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QVERIFY2(sameRow(read[i], rows[i]), qPrintable(QString::number(i)));
}

void tst_TrafficLogFormat::loneSurrogateWrittenAsReplacement()
{
    // A lone high surrogate cannot be encoded as UTF-8, so the text is written with a replacement
    // character and read back as U+FFFD.
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QByteArray line = TrafficLogFormat().line(row(Row::Direction::Received, Row::Link::Local,
                                                        Row::Origin::Auto, "a?b", text));
    const std::optional<Row> read = TrafficLogFormat::parseLine(line);
    QVERIFY(read);
    QCOMPARE(read->text, QStringLiteral("a\uFFFDb"));
}

// Each line comes with the exact error text parseLine must give for it.
void tst_TrafficLogFormat::malformedLinesRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray t = "2026-12-13T18:04:05.123+01:00";
    QTest::newRow("too few fields") << t + "\t<\tlocal\t\t71" << "5 fields instead of 6";
    // A raw tab inside the text makes a seventh field, so it is refused as too many fields rather
    // than read as text.
    QTest::newRow("a raw tab in the text") << t + "\t<\tlocal\t\t71\tq\tq" << "more than 6 fields";
    QTest::newRow("no offset") << QByteArray("2026-12-13T18:04:05.123\t<\tlocal\t\t71\tq")
                               << "the time is not like 2026-12-13T18:04:05.123+01:00";
    // A day that does not exist is refused with the same message as a time of the wrong shape.
    QTest::newRow("no such day") << QByteArray("2026-02-30T18:04:05.123+01:00\t<\tlocal\t\t71\tq")
                                 << "the time is not like 2026-12-13T18:04:05.123+01:00";
    QTest::newRow("hour 24") << QByteArray("2026-12-13T24:04:05.123+01:00\t<\tlocal\t\t71\tq")
                             << "the time is not like 2026-12-13T18:04:05.123+01:00";
    QTest::newRow("direction") << t + "\tx\tlocal\t\t71\tq" << "the direction is not <, > or !";
    QTest::newRow("link") << t + "\t<\tusb\t\t71\tq" << "the link is not panel, local or serial";
    QTest::newRow("sent without origin") << t + "\t>\tlocal\t\t71\tq" << "the origin of a sent row is not user or auto";
    QTest::newRow("received with origin") << t + "\t<\tlocal\tuser\t71\tq" << "only a sent row has an origin";
    QTest::newRow("odd hex") << t + "\t<\tlocal\t\t7\tq" << "the bytes have an odd number of hexadecimal digits";
    QTest::newRow("not hex") << t + "\t<\tlocal\t\t7G\tq" << "the bytes are not hexadecimal";
    QTest::newRow("unknown escape") << t + "\t<\tlocal\t\t71\t\\q"
                                    << "the text has a malformed escape or is not UTF-8";
    QTest::newRow("backslash at the end") << t + "\t<\tlocal\t\t71\tq\\"
                                          << "the text has a malformed escape or is not UTF-8";
    QTest::newRow("short hex escape") << t + "\t<\tlocal\t\t71\t\\x4"
                                      << "the text has a malformed escape or is not UTF-8";
    QTest::newRow("text not UTF-8") << t + "\t<\tlocal\t\tB3\t\xB3"
                                    << "the text has a malformed escape or is not UTF-8";
}

// parseLine gives an empty optional on a refused line and fills in the reason.
void tst_TrafficLogFormat::malformedLinesRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!TrafficLogFormat::parseLine(line, &error));
    QCOMPARE(error, reason);
}

void tst_TrafficLogFormat::readerPassesCommentsAndGoesOnAfterABadLine()
{
    // The comment line and the blank line are skipped without a status, and the CRLF line end
    // still gives the text "q" with no CR.
    QByteArray file = "# Marquelle traffic\n"
                      "\n"
                      "2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t71\tq\r\n"
                      "garbage\n"
                      "2026-12-13T18:04:05.124+01:00\t>\tlocal\tuser\t48\tH\n";
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TrafficLogReader reader(buffer);
    Row next;
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::Row);
    QCOMPARE(next.text, QStringLiteral("q"));
    QCOMPARE(reader.lineNumber(), 3);
    // A bad line reports its number and reason, and the next call goes on to the following line.
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::Bad);
    QCOMPARE(reader.error(), QStringLiteral("line 4: 1 fields instead of 6"));
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::Row);
    QCOMPARE(next.text, QStringLiteral("H"));
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::End);
}

void tst_TrafficLogFormat::readerLeavesOutATruncatedLastLine()
{
    // The last line has no line end; it is taken as cut short, not as a row.
    QByteArray file = "2026-12-13T18:04:05.123+01:00\t<\tlocal\t\t71\tq\n"
                      "2026-12-13T18:04:05.124+01:00\t>\tlocal\tuser\t48\tH";
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QStringList problems;
    const QList<Row> rows = readAll(buffer, &problems);
    QCOMPARE(rows.size(), 1);
    // Truncated is reported through error() with the line's number.
    QCOMPARE(problems, QStringList{QStringLiteral("line 2 has no line end")});
}

void tst_TrafficLogFormat::readerRefusesALineLongerThanItHolds()
{
    Endless device(TrafficLogFormat::kMaxLineBytes + 1000);
    TrafficLogReader reader(device);
    Row next;
    // The over-long line is refused as Bad, not as a failure of the whole read.
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::Bad);
    QCOMPARE(reader.error(), QStringLiteral("line 1 is longer than 256 MiB"));
    QCOMPARE(reader.next(&next), TrafficLogReader::Status::Row);
    QCOMPARE(reader.lineNumber(), 2);
    QCOMPARE(next.text, QStringLiteral("q"));
}

// docs/traffic-log.md shows lines of a log for people to copy: they are rows
// as the reader takes them, and its grep example picks what it says it does.
void tst_TrafficLogFormat::theDocumentsExamplesAreRows()
{
    // MARQUELLE_FORMAT_DOC is a path string given to the compiler by the build.
    QFile doc(QStringLiteral(MARQUELLE_FORMAT_DOC));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    QList<QByteArray> lines;
    QString grep;
    for (const QByteArray &line : doc.readAll().split('\n')) {
        // The examples are indented: log lines begin with the year.
        if (line.startsWith("    20"))
            lines << line.mid(4);
        if (line.startsWith("    grep -P '"))
            grep = QString::fromUtf8(line.mid(13, line.indexOf('\'', 13) - 13));
    }
    QCOMPARE(lines.size(), 4);
    QList<Row> rows;
    for (const QByteArray &line : std::as_const(lines)) {
        QString error;
        const std::optional<Row> row = TrafficLogFormat::parseLine(line, &error);
        QVERIFY2(row, qPrintable(QString::fromUtf8(line) + QStringLiteral(": ") + error));
        rows << *row;
        // Written again, the row is the same line.
        QCOMPARE(TrafficLogFormat().line(*row), line);
    }
    QCOMPARE(rows[0].direction, Row::Direction::Sent);
    QCOMPARE(rows[0].origin, Row::Origin::User);
    QCOMPARE(rows[0].bytes, QByteArray("H"));
    QCOMPARE(rows[1].text, QStringLiteral("q"));
    QCOMPARE(rows[2].link, Row::Link::Serial);
    QCOMPARE(rows[2].bytes, QByteArray("\xB3"));
    QCOMPARE(rows[2].text, QString(QChar(0xB3)));
    QCOMPARE(rows[3].direction, Row::Direction::Notice);
    // The first two example lines are 38 ms apart.
    QCOMPARE(rows[1].time - rows[0].time, 38);

    // The grep of "the messages a controller sent": the two received rows.
    QVERIFY(!grep.isEmpty());
    // replace() changes grep itself: each written \t in the pattern becomes a real tab before the
    // pattern is compiled.
    const QRegularExpression controller(grep.replace(QStringLiteral("\\t"), QStringLiteral("\t")));
    QVERIFY2(controller.isValid(), qPrintable(controller.errorString()));
    QStringList picked;
    for (const QByteArray &line : std::as_const(lines)) {
        if (controller.match(QString::fromUtf8(line)).hasMatch())
            picked << QString::fromUtf8(line.split('\t').value(5));
    }
    QCOMPARE(picked, (QStringList{"q", QString(QChar(0xB3))}));
}

// These tests need no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_TrafficLogFormat)
#include "tst_TrafficLogFormat.moc"
